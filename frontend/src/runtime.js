// The page's side of the desktop shell: calls into the back end and events
// from it. Calls travel as script messages to the handler "tessel"; the
// back end answers each with the result as JSON text, or fails it with the
// error's text. Events arrive through window.__tessel.emit(name, data); a
// first subscriber to a name sends {subscribed: name} so that the shell
// hands over events of that name that arrived before anyone listened;
// window.__tessel also offers call and on to scripts run in the page.

const HANDLER = 'tessel'

let nextCallId = 1
const subscribers = new Map() // event name -> Set of callbacks

function messageHandler() {
  return globalThis.window?.webkit?.messageHandlers?.[HANDLER]
}

function failureMessage(reason) {
  if (typeof reason === 'string') return reason
  if (reason && typeof reason.message === 'string') return reason.message
  return String(reason)
}

// Calls service.method with the arguments by position. The promise resolves
// with the decoded result (null for an operation that sends nothing) and
// rejects with an Error whose message is the back end's error text.
//
// promise.cancel() rejects the promise at once with an Error named
// "CancelledError" and asks the back end to drop the call's answer; a
// cancelled call never resolves. Cancelling a settled call does nothing.
export function call(service, method, ...args) {
  const id = nextCallId++
  const handler = messageHandler()
  let settled = false
  let rejectCall
  const promise = new Promise((resolve, reject) => {
    rejectCall = reject
    if (!handler) {
      settled = true
      reject(new Error('call bridge unavailable'))
      return
    }
    Promise.resolve(handler.postMessage({ id, service, method, args })).then(
      (resultText) => {
        if (settled) return
        settled = true
        try {
          resolve(resultText === undefined || resultText === null ? null : JSON.parse(resultText))
        } catch (e) {
          reject(new Error(`invalid result from ${service}.${method}: ${failureMessage(e)}`))
        }
      },
      (reason) => {
        if (settled) return
        settled = true
        reject(new Error(failureMessage(reason)))
      },
    )
  })
  promise.cancel = () => {
    if (settled) return
    settled = true
    handler.postMessage({ cancel: id })
    const error = new Error(`call cancelled: ${service}.${method}`)
    error.name = 'CancelledError'
    rejectCall(error)
  }
  return promise
}

// Subscribes to a back-end event. The callback gets { name, data } for each
// event of that name emitted after this call, and for those the back end
// emitted earlier while nobody on the page listened to that name (the shell
// holds them until a first subscriber tells it it is there). Returns the
// unsubscribe function.
export function on(eventName, callback) {
  let callbacks = subscribers.get(eventName)
  const first = !callbacks
  if (!callbacks) {
    callbacks = new Set()
    subscribers.set(eventName, callbacks)
  }
  const entry = (event) => callback(event)
  callbacks.add(entry)
  if (first) announceSubscription(eventName)
  return () => {
    callbacks.delete(entry)
    if (callbacks.size === 0 && subscribers.get(eventName) === callbacks) subscribers.delete(eventName)
  }
}

function announceSubscription(eventName) {
  const handler = messageHandler()
  if (!handler) return
  Promise.resolve(handler.postMessage({ subscribed: eventName })).catch(() => {})
}

// Delivers one event to its subscribers and tells whether anyone listened;
// the page drops an event nobody listens to (the shell keeps it). A
// throwing subscriber is logged and does not stop the others.
export function emit(name, data = null) {
  const callbacks = subscribers.get(name)
  if (!callbacks) return false
  for (const callback of [...callbacks]) {
    try {
      callback({ name, data: data === undefined ? null : data })
    } catch (e) {
      console.error(`Failed to handle event ${name}:`, e)
    }
  }
  return true
}

if (globalThis.window) {
  globalThis.window.__tessel = Object.freeze({ call, on, emit })
}
