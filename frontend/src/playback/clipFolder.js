// The folder of a clip within the clip folder, from its path there ("a/b/c.mp4"
// is in "a/b"); "" for a clip at the top.
export function folderOf(filePath) {
    const path = typeof filePath === 'string' ? filePath : '';
    const cut = path.lastIndexOf('/');
    return cut > 0 ? path.slice(0, cut) : '';
}
