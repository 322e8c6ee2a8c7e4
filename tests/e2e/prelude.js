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

// What a video element holds, for a failure's message.
function videoState(v) {
  return `src ${v?.src} paused ${v?.paused} ready ${v?.readyState} network ${v?.networkState} error ${v?.error?.message} t ${v?.currentTime}`
}

// Real hands and eyes, through the X server (x_window.sh): keys from the
// keyboard, the pointer moved and clicked on the program's window, and what
// X shows of the window. Page coordinates are window coordinates.
async function xWindow(...args) {
  const argv = ['bash', '-c', 'exec "$TESSEL_E2E_DIR/x_window.sh" "$@"', 'x_window', ...args.map(String)]
  const result = await call('TesselTest', 'Command', argv)
  if (result.status !== 0) throw new Error(`x_window ${args.join(' ')}: ${result.stderr.trim()}`)
  return result.stdout.trim()
}

// Keys in xdotool's names: 'Escape', 'n', 'ctrl+q', 'shift+Right'.
function realKey(...keys) {
  return xWindow('key', ...keys)
}

function centreOf(element) {
  const box = element.getBoundingClientRect()
  return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)]
}

// Clicks a point, or the centre of the element a selector finds.
async function realClick(target, count = 1) {
  const [x, y] = Array.isArray(target) ? target : centreOf(await waitFor(target))
  await xWindow('click', x, y, count)
  await sleep(100)
}

// Turns the real wheel over a point or an element's centre, `notches`
// down (negative: up).
async function realWheel(target, notches) {
  const [x, y] = Array.isArray(target) ? target : centreOf(await waitFor(target))
  await xWindow('wheel', x, y, Math.abs(notches), notches < 0 ? 'up' : 'down')
}

async function realHover(target) {
  const [x, y] = Array.isArray(target) ? target : centreOf(await waitFor(target))
  await xWindow('move', x, y)
}

// A screenshot of the window as X shows it, measured over the region of an
// element or of [x, y, width, height] (the whole window by default):
// { shot, backgroundShare (0..1 of pixels in the window colour #1B2636),
//   chroma (mean colourfulness: a playing test clip ~0.4, dark screens
//   below 0.1), mean: [r, g, b] }.
async function look(name, region) {
  let box = []
  if (typeof region === 'string') {
    const r = (await waitFor(region)).getBoundingClientRect()
    box = [r.left, r.top, r.width, r.height].map(Math.round)
  } else if (region) {
    box = region
  }
  return JSON.parse(await xWindow('look', name, ...box))
}

// Waits until what X shows passes the check; the last look is told on time-out.
async function waitForLook(name, check, region, timeout = 8000) {
  let last = null
  try {
    return await waitFor(async () => {
      last = await look(name, region)
      return check(last) && last
    }, timeout)
  } catch (error) {
    throw new Error(`${error.message}: last look ${JSON.stringify(last)}`)
  }
}

// Pixels that differ (beyond 3 % fuzz) between the same region of two looks.
async function differing(a, b, [x, y, w, h]) {
  const crop = `[${w}x${h}+${x}+${y}]`
  const argv = ['compare', '-metric', 'AE', '-fuzz', '3%', a.shot + crop, b.shot + crop, 'null:']
  const result = await call('TesselTest', 'Command', argv)
  const count = Number(result.stderr.trim().split(/\s/)[0])
  if (result.status > 1 || Number.isNaN(count)) throw new Error(`compare: ${result.stderr}`)
  return count
}

// The machine may be busy: a look can take seconds.
const seeing = (name, check, region) => waitForLook(name, check, region, 20000)

// What a look shows, as a person would name it.
const clipShown = (l) => l.chroma > 0.2
// A side panel or the key sheet: a dark, grey ground with light text, not the
// window's own background colour.
const darkPanel = (l) => l.chroma < 0.1 && l.backgroundShare < 0.5 && Math.min(...l.mean) > 18 && Math.max(...l.mean) < 70
const gold = (l) => l.mean[0] > l.mean[2] + 15

// Stars FROM to TO of the control bar, as [x, y, width, height].
const starsBox = (from, to) => {
  const items = [...document.querySelectorAll('.control-rating .el-rate__item')]
  const first = items[from - 1].getBoundingClientRect()
  const last = items[to - 1].getBoundingClientRect()
  return [first.left, first.top, last.right - first.left, first.height].map(Math.round)
}

// The scenario starts once the page's runtime has loaded.
await waitFor(() => window.__tessel && document.readyState === 'complete', 30000)
