import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { call, emit, on } from './runtime.js';

// A stand-in for WebKit's script message handler: records every message and
// lets the test settle each call's reply by hand.
function fakeHandler() {
    const messages = [];
    const replies = [];
    const handler = {
        postMessage: vi.fn((message) => {
            messages.push(message);
            return new Promise((resolve, reject) => replies.push({ message, resolve, reject }));
        }),
    };
    window.webkit = { messageHandlers: { tessel: handler } };
    return { messages, replies, handler };
}

afterEach(() => {
    delete window.webkit;
    vi.restoreAllMocks();
});

describe('call', () => {
    let bridge;
    beforeEach(() => {
        bridge = fakeHandler();
    });

    it('sends service, method and positional arguments with ids unique among calls', () => {
        call('AppService', 'GetFilteredVideos', [{ category_id: 1, tag_ids: [2] }], 3);
        call('AppService', 'CheckLanguage');
        const [first, second] = bridge.messages;
        expect(first).toMatchObject({
            service: 'AppService',
            method: 'GetFilteredVideos',
            args: [[{ category_id: 1, tag_ids: [2] }], 3],
        });
        expect(second).toMatchObject({ service: 'AppService', method: 'CheckLanguage', args: [] });
        expect(first.id).not.toBe(second.id);
    });

    it.each([
        ['a string', '"zh-CN"', 'zh-CN'],
        ['null for no result', 'null', null],
        ['a list of records', '[{"id":1,"title":"a"}]', [{ id: 1, title: 'a' }]],
        ['a boolean', 'true', true],
    ])('resolves with %s decoded from the JSON answer', async (_, answer, expected) => {
        const promise = call('AppService', 'X');
        bridge.replies[0].resolve(answer);
        await expect(promise).resolves.toEqual(expected);
    });

    it.each([
        ['an error object', new Error('invalid port: must be between 1 and 65535')],
        ['a bare string', 'invalid port: must be between 1 and 65535'],
    ])('rejects with the back end error text given as %s', async (_, reason) => {
        const promise = call('AppService', 'SetServerPort', 0);
        bridge.replies[0].reject(reason);
        await expect(promise).rejects.toThrow(/^invalid port: must be between 1 and 65535$/);
    });

    it('answers overlapping calls in any order', async () => {
        const a = call('AppService', 'A');
        const b = call('AppService', 'B');
        bridge.replies[1].resolve('2');
        bridge.replies[0].resolve('1');
        await expect(Promise.all([a, b])).resolves.toEqual([1, 2]);
    });

    it('cancel rejects at once, sends a cancel for the id and ignores a late answer', async () => {
        const promise = call('AppService', 'SelectDirectory');
        const id = bridge.messages[0].id;
        promise.cancel();
        await expect(promise).rejects.toMatchObject({ name: 'CancelledError' });
        expect(bridge.messages[1]).toEqual({ cancel: id });
        bridge.replies[0].resolve('"/late"');
        await Promise.resolve();
        promise.cancel();
        expect(bridge.messages).toHaveLength(2);
    });

    it('cancel after the answer changes nothing', async () => {
        const promise = call('AppService', 'CheckServerPort');
        bridge.replies[0].resolve('19790');
        await expect(promise).resolves.toBe(19790);
        promise.cancel();
        expect(bridge.messages).toHaveLength(1);
    });
});

// A long list comes as slices of its JSON text cut after the commas
// between elements; commas, brackets and quotes inside strings stay put.
describe('call answered in pieces', () => {
    const parts = [
        '[{"id":1,"title":"a, ]b","url":"x"},',
        '{"id":2,"title":null,"extra":[1,{"k":"}"}]},',
        '{"id":3,"title":"中文 \\"q\\" \\\\"},',
        '{"id":4,"title":"d"}]',
    ];
    const whole = parts.join('');
    const piece = (i) => ({ part: parts[i], more: i < parts.length - 1 });
    const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
    let bridge;
    beforeEach(() => {
        bridge = fakeHandler();
    });

    it('asks for two pieces ahead before parsing the one at hand and resolves with the whole list', async () => {
        const promise = call('AppService', 'GetVideoList');
        const id = bridge.messages[0].id;
        for (let i = 0; i < parts.length; i++) {
            const parse = vi.spyOn(JSON, 'parse');
            bridge.replies[i].resolve(piece(i));
            await flush();
            const asked = bridge.messages.slice(1).map((m) => m.next);
            // Asking ahead goes one past the last piece, whose request fails.
            expect(asked).toEqual(Array(Math.min(i + 2, parts.length)).fill(id));
            if (i < parts.length - 1) {
                expect(bridge.handler.postMessage.mock.invocationCallOrder.at(-1)).toBeLessThan(
                    parse.mock.invocationCallOrder[0],
                );
            }
            parse.mockRestore();
        }
        bridge.replies[parts.length].reject(`no answer pieces held for call ${id}`);
        const list = await promise;
        expect(list).toEqual(JSON.parse(whole));
        expect(list.map((r) => Object.keys(r))).toEqual(JSON.parse(whole).map((r) => Object.keys(r)));
        expect(bridge.messages).toHaveLength(parts.length + 1);
    });

    it('rejects with the back end text when a later piece fails, asking no further', async () => {
        const promise = call('AppService', 'GetVideoList');
        bridge.replies[0].resolve(piece(0));
        await flush();
        bridge.replies[1].reject('no answer pieces held for call 1');
        bridge.replies[2].reject('no answer pieces held for call 1');
        await expect(promise).rejects.toThrow(/^no answer pieces held for call 1$/);
        expect(bridge.messages).toHaveLength(3);
    });

    it('waits for a piece the back end has not written yet, then goes on', async () => {
        const promise = call('AppService', 'GetVideoList');
        const id = bridge.messages[0].id;
        let settled = false;
        promise.then(
            () => (settled = true),
            () => (settled = true),
        );
        bridge.replies[0].resolve(piece(0));
        await new Promise((resolve) => setTimeout(resolve, 30));
        expect(bridge.messages.slice(1)).toEqual([{ next: id }, { next: id }]);
        expect(settled).toBe(false);
        // The piece after next comes first; the page still waits for the next.
        bridge.replies[2].resolve(piece(2));
        await new Promise((resolve) => setTimeout(resolve, 30));
        expect(settled).toBe(false);
        bridge.replies[1].resolve(piece(1));
        await flush();
        bridge.replies[3].resolve(piece(3));
        expect(await promise).toEqual(JSON.parse(whole));
    });

    it('fails the call with the back end text when the writing fails after pieces went out', async () => {
        const failure = 'cannot read column quality_score value "high" as an integer';
        const promise = call('AppService', 'GetVideoList');
        bridge.replies[0].resolve(piece(0));
        await flush();
        bridge.replies[1].resolve(piece(1));
        await flush();
        bridge.replies[2].reject(failure);
        bridge.replies[3].reject(failure);
        await expect(promise).rejects.toThrow(failure);
        expect(bridge.messages).toHaveLength(4);
    });

    it('converts each piece of a list as it is parsed, before the next piece arrives', async () => {
        const converted = [];
        const promise = call('AppService', 'GetVideoList');
        promise.mapElements((element) => {
            converted.push(element.id);
            return { record: element.id };
        });
        bridge.replies[0].resolve(piece(0));
        await flush();
        expect(converted).toEqual([1]);
        bridge.replies[1].resolve(piece(1));
        await flush();
        expect(converted).toEqual([1, 2]);
        bridge.replies[2].resolve(piece(2));
        bridge.replies[3].resolve(piece(3));
        expect(await promise).toEqual([{ record: 1 }, { record: 2 }, { record: 3 }, { record: 4 }]);
    });

    it.each([
        ['a whole list', '[{"id":4},{"id":5}]', [{ record: 4 }, { record: 5 }]],
        ['null', 'null', null],
        ['an object', '{"id":6}', { id: 6 }],
    ])('converts %s answered whole only when it is a list', async (_, text, expected) => {
        const promise = call('AppService', 'GetVideoList');
        promise.mapElements((element) => ({ record: element.id }));
        bridge.replies[0].resolve(text);
        expect(await promise).toEqual(expected);
    });

    it('fails with the conversion error and drops the rest when a conversion throws', async () => {
        const failure = new TypeError('not a record');
        const promise = call('AppService', 'GetVideoList');
        const id = bridge.messages[0].id;
        promise.mapElements(() => {
            throw failure;
        });
        bridge.replies[0].resolve(piece(0));
        await expect(promise).rejects.toBe(failure);
        expect(bridge.messages.slice(1)).toEqual([{ next: id }, { next: id }, { cancel: id }]);
    });

    it('rejects a piece that does not parse and drops the rest', async () => {
        const promise = call('AppService', 'GetVideoList');
        const id = bridge.messages[0].id;
        bridge.replies[0].resolve({ part: '[{"id":1,', more: true });
        await expect(promise).rejects.toThrow(/^invalid result from AppService\.GetVideoList: /);
        expect(bridge.messages.slice(1)).toEqual([{ next: id }, { next: id }, { cancel: id }]);
    });

    it('cancel mid-way rejects at once, drops the rest and ignores later pieces', async () => {
        const promise = call('AppService', 'GetVideoList');
        const id = bridge.messages[0].id;
        bridge.replies[0].resolve(piece(0));
        await flush();
        promise.cancel();
        await expect(promise).rejects.toMatchObject({ name: 'CancelledError' });
        bridge.replies[1].resolve(piece(1));
        await flush();
        expect(bridge.messages.slice(1)).toEqual([{ next: id }, { next: id }, { cancel: id }]);
    });

    it('drops the pieces of an answer that arrives after its call was cancelled', async () => {
        const promise = call('AppService', 'GetVideoList');
        const id = bridge.messages[0].id;
        promise.cancel();
        await expect(promise).rejects.toMatchObject({ name: 'CancelledError' });
        bridge.replies[0].resolve(piece(0));
        await flush();
        expect(bridge.messages.slice(1)).toEqual([{ cancel: id }, { cancel: id }]);
    });
});

it('rejects when the page runs without the shell', async () => {
    await expect(call('AppService', 'CheckLanguage')).rejects.toThrow('call bridge unavailable');
});

describe('on', () => {
    it('delivers each later event to every subscriber of its name, with data null when absent', () => {
        const seen = [];
        const offA = on('server-port-conflict', (e) => seen.push(['a', e]));
        const offB = on('server-port-conflict', (e) => seen.push(['b', e]));
        const offOther = on('other', (e) => seen.push(['other', e]));
        window.__tessel.emit('server-port-conflict', 19790);
        emit('server-port-conflict');
        expect(seen).toEqual([
            ['a', { name: 'server-port-conflict', data: 19790 }],
            ['b', { name: 'server-port-conflict', data: 19790 }],
            ['a', { name: 'server-port-conflict', data: null }],
            ['b', { name: 'server-port-conflict', data: null }],
        ]);
        offA();
        offB();
        offOther();
    });

    it('logs a throwing subscriber and still runs the others', () => {
        const error = vi.spyOn(console, 'error').mockImplementation(() => {});
        const seen = [];
        const offA = on('tick', () => {
            throw new Error('boom');
        });
        const offB = on('tick', (e) => seen.push(e.data));
        emit('tick', 1);
        expect(seen).toEqual([1]);
        expect(error).toHaveBeenCalledOnce();
        offA();
        offB();
    });

    it('stops delivering after unsubscribe and drops events nobody listens to', () => {
        const seen = [];
        const off = on('tick', (e) => seen.push(e.data));
        emit('tick', 1);
        off();
        emit('tick', 2);
        const offLater = on('tick', (e) => seen.push(e.data));
        emit('tick', 3);
        offLater();
        expect(seen).toEqual([1, 3]);
    });

    it('tells the shell of a first subscriber to a name, and tells the shell whether an event was heard', () => {
        const bridge = fakeHandler();
        expect(emit('late', 1)).toBe(false);
        const offA = on('late', () => {});
        const offB = on('late', () => {});
        expect(bridge.messages).toEqual([{ subscribed: 'late' }]);
        expect(window.__tessel.emit('late', 2)).toBe(true);
        offA();
        offB();
        on('late', () => {})();
        expect(bridge.messages).toEqual([{ subscribed: 'late' }, { subscribed: 'late' }]);
        expect(emit('late', 3)).toBe(false);
    });

    it('keeps one subscription when the same callback subscribes twice and is unsubscribed once', () => {
        const seen = [];
        const callback = (e) => seen.push(e.data);
        const first = on('tick', callback);
        const second = on('tick', callback);
        first();
        emit('tick', 7);
        second();
        expect(seen).toEqual([7]);
    });
});
