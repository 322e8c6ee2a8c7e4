import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { call, emit, on } from './runtime.js'

// A stand-in for WebKit's script message handler: records every message and
// lets the test settle each call's reply by hand.
function fakeHandler() {
  const messages = []
  const replies = []
  const handler = {
    postMessage: vi.fn((message) => {
      messages.push(message)
      return new Promise((resolve, reject) => replies.push({ message, resolve, reject }))
    }),
  }
  window.webkit = { messageHandlers: { tessel: handler } }
  return { messages, replies }
}

afterEach(() => {
  delete window.webkit
  vi.restoreAllMocks()
})

describe('call', () => {
  let bridge
  beforeEach(() => {
    bridge = fakeHandler()
  })

  it('sends service, method and positional arguments with ids unique among calls', () => {
    call('AppService', 'GetFilteredVideos', [{ category_id: 1, tag_ids: [2] }], 3)
    call('AppService', 'CheckLanguage')
    const [first, second] = bridge.messages
    expect(first).toMatchObject({
      service: 'AppService',
      method: 'GetFilteredVideos',
      args: [[{ category_id: 1, tag_ids: [2] }], 3],
    })
    expect(second).toMatchObject({ service: 'AppService', method: 'CheckLanguage', args: [] })
    expect(first.id).not.toBe(second.id)
  })

  it.each([
    ['a string', '"zh-CN"', 'zh-CN'],
    ['null for no result', 'null', null],
    ['a list of records', '[{"id":1,"title":"a"}]', [{ id: 1, title: 'a' }]],
    ['a boolean', 'true', true],
  ])('resolves with %s decoded from the JSON answer', async (_, answer, expected) => {
    const promise = call('AppService', 'X')
    bridge.replies[0].resolve(answer)
    await expect(promise).resolves.toEqual(expected)
  })

  it.each([
    ['an error object', new Error('invalid port: must be between 1 and 65535')],
    ['a bare string', 'invalid port: must be between 1 and 65535'],
  ])('rejects with the back end error text given as %s', async (_, reason) => {
    const promise = call('AppService', 'SetServerPort', 0)
    bridge.replies[0].reject(reason)
    await expect(promise).rejects.toThrow(/^invalid port: must be between 1 and 65535$/)
  })

  it('answers overlapping calls in any order', async () => {
    const a = call('AppService', 'A')
    const b = call('AppService', 'B')
    bridge.replies[1].resolve('2')
    bridge.replies[0].resolve('1')
    await expect(Promise.all([a, b])).resolves.toEqual([1, 2])
  })

  it('cancel rejects at once, sends a cancel for the id and ignores a late answer', async () => {
    const promise = call('AppService', 'SelectDirectory')
    const id = bridge.messages[0].id
    promise.cancel()
    await expect(promise).rejects.toMatchObject({ name: 'CancelledError' })
    expect(bridge.messages[1]).toEqual({ cancel: id })
    bridge.replies[0].resolve('"/late"')
    await Promise.resolve()
    promise.cancel()
    expect(bridge.messages).toHaveLength(2)
  })

  it('cancel after the answer changes nothing', async () => {
    const promise = call('AppService', 'CheckServerPort')
    bridge.replies[0].resolve('19790')
    await expect(promise).resolves.toBe(19790)
    promise.cancel()
    expect(bridge.messages).toHaveLength(1)
  })
})

it('rejects when the page runs without the shell', async () => {
  await expect(call('AppService', 'CheckLanguage')).rejects.toThrow('call bridge unavailable')
})

describe('on', () => {
  it('delivers each later event to every subscriber of its name, with data null when absent', () => {
    const seen = []
    const offA = on('server-port-conflict', (e) => seen.push(['a', e]))
    const offB = on('server-port-conflict', (e) => seen.push(['b', e]))
    const offOther = on('other', (e) => seen.push(['other', e]))
    window.__tessel.emit('server-port-conflict', 19790)
    emit('server-port-conflict')
    expect(seen).toEqual([
      ['a', { name: 'server-port-conflict', data: 19790 }],
      ['b', { name: 'server-port-conflict', data: 19790 }],
      ['a', { name: 'server-port-conflict', data: null }],
      ['b', { name: 'server-port-conflict', data: null }],
    ])
    offA()
    offB()
    offOther()
  })

  it('logs a throwing subscriber and still runs the others', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const seen = []
    const offA = on('tick', () => {
      throw new Error('boom')
    })
    const offB = on('tick', (e) => seen.push(e.data))
    emit('tick', 1)
    expect(seen).toEqual([1])
    expect(error).toHaveBeenCalledOnce()
    offA()
    offB()
  })

  it('stops delivering after unsubscribe and drops events nobody listens to', () => {
    const seen = []
    const off = on('tick', (e) => seen.push(e.data))
    emit('tick', 1)
    off()
    emit('tick', 2)
    const offLater = on('tick', (e) => seen.push(e.data))
    emit('tick', 3)
    offLater()
    expect(seen).toEqual([1, 3])
  })

  it('tells the shell of a first subscriber to a name, and tells the shell whether an event was heard', () => {
    const bridge = fakeHandler()
    expect(emit('late', 1)).toBe(false)
    const offA = on('late', () => {})
    const offB = on('late', () => {})
    expect(bridge.messages).toEqual([{ subscribed: 'late' }])
    expect(window.__tessel.emit('late', 2)).toBe(true)
    offA()
    offB()
    on('late', () => {})()
    expect(bridge.messages).toEqual([{ subscribed: 'late' }, { subscribed: 'late' }])
    expect(emit('late', 3)).toBe(false)
  })

  it('keeps one subscription when the same callback subscribes twice and is unsubscribed once', () => {
    const seen = []
    const callback = (e) => seen.push(e.data)
    const first = on('tick', callback)
    const second = on('tick', callback)
    first()
    emit('tick', 7)
    second()
    expect(seen).toEqual([7])
  })
})
