// A clip's length as the playlist shows it: m:ss, or h:mm:ss from an hour on.
// Nothing for an unknown or negative length.
export function formatDuration(seconds) {
    if (!Number.isFinite(seconds) || seconds < 0) {
        return '';
    }
    const whole = Math.round(seconds);
    const hours = Math.floor(whole / 3600);
    const minutes = Math.floor((whole % 3600) / 60);
    const secs = String(whole % 60).padStart(2, '0');
    return hours > 0 ? `${hours}:${String(minutes).padStart(2, '0')}:${secs}` : `${minutes}:${secs}`;
}
