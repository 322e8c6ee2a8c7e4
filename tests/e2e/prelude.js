// Helpers every scenario sees. The scenario's own text follows as the body
// of an async function; whatever it returns is printed as JSON.
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms))

function describeTarget(target) {
  return typeof target === 'string' ? target : String(target)
}

// Waits until a selector matches (returns the element) or a predicate
// returns something truthy (returns that value). A predicate that throws
// has not come true yet (say, the element it reads is not there yet); the
// last error is told when the time is up.
async function waitFor(target, timeout = 5000) {
  const deadline = Date.now() + timeout
  let lastError = null
  for (;;) {
    let found = null
    try {
      found = typeof target === 'string' ? document.querySelector(target) : await target()
    } catch (error) {
      lastError = error
    }
    if (found) return found
    if (Date.now() > deadline) {
      const because = lastError ? ` (last error: ${lastError.message})` : ''
      throw new Error(`waitFor timed out: ${describeTarget(target)}${because}`)
    }
    await sleep(50)
  }
}

async function click(selector) {
  const element = await waitFor(selector)
  element.click()
  await sleep(0)
  return element
}

async function dblclick(selector) {
  const element = await waitFor(selector)
  element.dispatchEvent(new MouseEvent('dblclick', { bubbles: true, cancelable: true }))
  await sleep(0)
  return element
}

async function type(selector, text) {
  const element = await waitFor(selector)
  element.focus()
  element.value = text
  element.dispatchEvent(new Event('input', { bubbles: true }))
  element.dispatchEvent(new Event('change', { bubbles: true }))
  await sleep(0)
  return element
}

async function press(key, selector) {
  const target = selector ? await waitFor(selector) : document.activeElement || document.body
  for (const kind of ['keydown', 'keyup']) {
    target.dispatchEvent(new KeyboardEvent(kind, { key, code: key, bubbles: true, cancelable: true }))
  }
  await sleep(0)
}

async function text(selector) {
  return (await waitFor(selector)).textContent.trim()
}

function assert(condition, message) {
  if (!condition) throw new Error(`assertion failed: ${message}`)
}

// A call through the page's runtime and the real bridge.
function call(service, method, ...args) {
  if (!window.__tessel) throw new Error('the interface runtime is not loaded')
  return window.__tessel.call(service, method, ...args)
}

function on(eventName, callback) {
  return window.__tessel.on(eventName, callback)
}

function screenshot(name) {
  return call('TesselTest', 'Screenshot', name)
}

// The scenario starts once the page's runtime has loaded.
await waitFor(() => window.__tessel && document.readyState === 'complete', 30000)
