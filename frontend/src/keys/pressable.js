// `v-pressable`: a chip or other clickable element that is not a button
// becomes one for the keyboard: Tab reaches it, Enter and Space press it (a
// click, so it does what a click does), and it is named a button.
function pressOnKey(event) {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    if (event.target !== event.currentTarget) return;
    event.preventDefault();
    if (!event.repeat) event.currentTarget.click();
}

export const vPressable = {
    mounted(element) {
        element.setAttribute('role', 'button');
        if (!element.hasAttribute('tabindex')) element.tabIndex = 0;
        element.addEventListener('keydown', pressOnKey);
    },
    beforeUnmount(element) {
        element.removeEventListener('keydown', pressOnKey);
    },
};
