// What the back end tells of the watched clip folder: a change brought into
// the library, a folder it cannot watch, the folder followed again (whether
// a folder is there), and whether the library's disk is full. Each returns
// the unsubscribe function.
import { on } from '../runtime.js';

export const onLibraryChanged = (callback) => on('library-changed', () => callback());

export const onFolderWatchFailed = (callback) => on('folder-watch-failed', () => callback());

export const onClipFolderFollowedAgain = (callback) =>
    on('clip-folder-followed-again', (event) => callback(event.data?.there !== false));

export const onLibraryDiskFull = (callback) => on('library-disk-full', (event) => callback(event.data?.full === true));
