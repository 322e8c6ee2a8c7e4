// What the window shows, as the soak reads it: the playlist's rows that are
// laid out in the visible part of the list (their titles, marks, stars and
// places), the selection bar's count, the control bar's stars and the clip
// in the player. Only what is drawn is read, never the page's own lists;
// X's pixels then tell whether that part of the window is drawn at all.

function visibleBox(element) {
  const box = element.getBoundingClientRect()
  return { left: box.left, top: box.top, right: box.right, bottom: box.bottom, width: box.width, height: box.height }
}

const litStars = (rate) =>
  rate ? [...rate.querySelectorAll('.el-rate__item')].filter((item) => item.querySelector('.el-rate__icon.is-active')).length : null

function readRows() {
  const list = document.querySelector('.playlist-panel .playlist-items')
  if (!list) return null
  const box = visibleBox(list)
  // The action bar over the list's foot hides the rows behind it.
  const bar = document.querySelector('.selection-bar')?.getBoundingClientRect()
  if (bar && bar.top < box.bottom && bar.bottom > box.top && bar.left < box.right && bar.right > box.left) {
    box.bottom = Math.max(box.top, bar.top)
    box.height = box.bottom - box.top
  }
  const rows = []
  for (const row of list.querySelectorAll('.playlist-item')) {
    const place = visibleBox(row)
    if (place.height <= 0 || place.bottom <= box.top + 4 || place.top >= box.bottom - 4) continue
    const pictureTitle = row.querySelector('.picture-title')
    rows.push({
      title: (pictureTitle ?? row).textContent.trim(),
      marked: row.classList.contains('selected'),
      current: row.classList.contains('active'),
      stars: litStars(row.querySelector('.picture-stars')),
      place,
    })
  }
  return {
    box,
    rows,
    atTop: list.scrollTop <= 1,
    atEnd: list.scrollTop + list.clientHeight >= list.scrollHeight - 2,
    emptyNote: Boolean(list.querySelector('.playlist-empty')),
    pictures: Boolean(document.querySelector('.playlist-panel .view-toggle.pictures')),
  }
}

function readWindow() {
  const count = document.querySelector('.selection-bar .selected-count')
  const video = document.querySelector('#player video')
  let playing = null
  if (video?.src) {
    try {
      playing = decodeURIComponent(new URL(video.src).pathname.replace(/^\/video\//, ''))
    } catch {
      playing = video.src
    }
  }
  const stars = document.querySelector('.control-rating')
  return {
    list: readRows(),
    selectionCount: count ? Number.parseInt(count.textContent.trim(), 10) : null,
    controlStars: litStars(stars),
    controlStarsBox: stars ? visibleBox(stars) : null,
    playing,
    keySheet: Boolean(document.querySelector('.key-sheet')),
    boss: Boolean(document.querySelector('.boss-mask')),
  }
}
