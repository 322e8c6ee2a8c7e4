// Marks on the page's performance timeline at the moments of start-up that a
// user feels: the first script, the app mounted, the first frame after it,
// the first clip list. They show nowhere; the start-up benchmark reads them.
export function markStartup(moment) {
    globalThis.performance?.mark?.(`tessel-${moment}`);
}

markStartup('script-start');
