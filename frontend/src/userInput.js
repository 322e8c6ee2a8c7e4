// When the user last pressed a key or the pointer, on the page's clock.
let lastInputAt = -Infinity;
for (const type of ['pointerdown', 'keydown']) {
    globalThis.addEventListener?.(type, () => (lastInputAt = performance.now()), { capture: true, passive: true });
}

export const msSinceUserInput = () => performance.now() - lastInputAt;

// For tests: as before any input.
export function resetUserInput() {
    lastInputAt = -Infinity;
}
