// The boss screen's clock: 24-hour local time as HH:MM:SS.
export function clockText(date = new Date()) {
    return [date.getHours(), date.getMinutes(), date.getSeconds()]
        .map((part) => String(part).padStart(2, '0'))
        .join(':');
}
