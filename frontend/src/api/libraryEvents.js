// What the back end tells of the watched clip folder: a change brought into
// the library, and a folder it cannot watch. Each returns the unsubscribe
// function.
import { on } from '../runtime.js';

export const onLibraryChanged = (callback) => on('library-changed', () => callback());

export const onFolderWatchFailed = (callback) => on('folder-watch-failed', () => callback());
