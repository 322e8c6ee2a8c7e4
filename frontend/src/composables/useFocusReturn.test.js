import { afterEach, expect, it } from 'vitest';
import { defineComponent, h, nextTick, ref } from 'vue';
import { mount } from '@vue/test-utils';
import { useFocusReturn } from './useFocusReturn.js';

let wrapper;
afterEach(() => {
    wrapper?.unmount();
    document.body.innerHTML = '';
});

// A page with an opener button and a part that shows while `shown` is true,
// with a button of its own.
function page() {
    const shown = ref(false);
    wrapper = mount(
        defineComponent({
            setup() {
                useFocusReturn(shown);
                return () =>
                    h('div', [
                        h('button', { class: 'opener' }),
                        h('button', { class: 'other' }),
                        shown.value ? h('div', [h('button', { class: 'inside' })]) : null,
                    ]);
            },
        }),
        { attachTo: document.body },
    );
    const find = (name) => document.querySelector(`.${name}`);
    return { shown, find };
}

it.each([
    ['the focus inside the part when it goes comes back to its opener', 'inside', 'opener'],
    ['the focus left elsewhere meanwhile stays there', 'other', 'other'],
])('%s', async (_name, focusedAtClose, focusedAfter) => {
    const { shown, find } = page();
    find('opener').focus();
    shown.value = true;
    await nextTick();
    find(focusedAtClose).focus();
    shown.value = false;
    await nextTick();
    await nextTick();
    expect(document.activeElement).toBe(find(focusedAfter));
});
