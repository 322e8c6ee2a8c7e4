// What the back end tells of the library's automatic copies: a copy that
// failed, with the error's text. Returns the unsubscribe function.
import { on } from '../runtime.js';

export const onLibraryBackupFailed = (callback) =>
    on('library-backup-failed', (event) => callback(event?.data?.error ?? ''));
