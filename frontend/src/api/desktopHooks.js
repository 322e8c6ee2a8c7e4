// The page's side of the desktop hooks: playback reports for the desktop's media
// controls and the idle inhibit, and the desktop's requests that come back
// (media keys and controls, a folder dropped on the window).
import { call, on } from '../runtime.js';

const SERVICE = 'MediaSession';

export const ReportPlayback = (state) => call(SERVICE, 'ReportPlayback', state);

// callback({ action, value }) for "media-control"; returns the unsubscribe function.
export const onMediaControl = (callback) => on('media-control', (event) => callback(event.data ?? {}));

// callback({ folder } or { problem }) for "folder-dropped".
export const onFolderDropped = (callback) => on('folder-dropped', (event) => callback(event.data ?? {}));
