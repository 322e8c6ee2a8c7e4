// The page comes from the embedded files: hashed script and style under
// /assets/, the sponsor list served as JSON, a missing file fails.
const scripts = [...document.querySelectorAll('script[type="module"]')].map((s) => s.getAttribute('src'))
const styles = [...document.querySelectorAll('link[rel="stylesheet"]')].map((l) => l.getAttribute('href'))
assert(location.href === 'tessel://app/', `page address ${location.href}`)
assert(scripts.length === 1 && /^\/assets\/[\w-]+-[\w-]{8}\.js$/.test(scripts[0]), `scripts ${scripts}`)
assert(styles.length === 1 && /^\/assets\/[\w-]+-[\w-]{8}\.css$/.test(styles[0]), `styles ${styles}`)
assert(document.documentElement.lang === 'en' && document.title === 'tesselview', 'page language and title')

const patrons = await fetch('/patrons.json')
assert(patrons.ok && patrons.headers.get('content-type').startsWith('application/json'),
  `patrons.json ${patrons.status} ${patrons.headers.get('content-type')}`)
await patrons.json()

const script = await fetch(scripts[0])
assert(script.headers.get('content-type').startsWith('text/javascript'), 'script MIME type')

for (const missing of ['/no-such-file.js', '/assets/nothing.css', '/assets/']) {
  let failed = false
  try {
    const answer = await fetch(missing)
    failed = !answer.ok
  } catch (e) {
    failed = true
  }
  assert(failed, `${missing} should fail`)
}
return { scripts, styles }
