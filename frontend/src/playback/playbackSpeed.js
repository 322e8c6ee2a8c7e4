// Playback speeds: the steps a person goes through with the slower and
// faster keys or the player's speed menu, from a quarter to four times.
export const SPEED_STEPS = [0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4];
export const NORMAL_SPEED = 1;

const slowest = SPEED_STEPS[0];
const fastest = SPEED_STEPS[SPEED_STEPS.length - 1];

// A speed that is no step (set from elsewhere, say 1.1) goes to the next
// step in the asked direction, so one press always moves by one step at most.
export function fasterSpeed(speed) {
    if (!Number.isFinite(speed) || speed <= 0) return NORMAL_SPEED;
    return SPEED_STEPS.find((step) => step > speed) ?? fastest;
}

export function slowerSpeed(speed) {
    if (!Number.isFinite(speed) || speed <= 0) return NORMAL_SPEED;
    return [...SPEED_STEPS].reverse().find((step) => step < speed) ?? slowest;
}

// As the player shows it: "1.5×", "0.25×", "2×".
export function speedText(speed) {
    return `${Number(speed.toFixed(2))}×`;
}

// The speed menu of the player's control bar lists the fastest first, as
// its own list does.
export const SPEED_MENU = [...SPEED_STEPS].reverse().map((rate) => ({ rate, text: speedText(rate) }));
