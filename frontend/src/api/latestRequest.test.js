import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { GetFilteredVideos, GetVideoList } from './appService.js';
import { latestRequest } from './latestRequest.js';

// WebKit's script message handler stood in for: each call's reply is settled
// by hand, and every message the page sends (calls and cancels) is kept.
function fakeBridge() {
    const messages = [];
    const replies = new Map(); // call id -> { resolve, reject }
    const handler = {
        postMessage: vi.fn((message) => {
            messages.push(message);
            return new Promise((resolve, reject) => {
                if (message.id !== undefined) replies.set(message.id, { resolve, reject });
            });
        }),
    };
    window.webkit = { messageHandlers: { tessel: handler } };
    const callIds = () => messages.filter((message) => message.method).map((message) => message.id);
    return {
        callIds,
        cancelled: () => messages.filter((message) => 'cancel' in message).map((message) => message.cancel),
        answer: (index, json) => replies.get(callIds()[index]).resolve(json),
        refuse: (index, text) => replies.get(callIds()[index]).reject(new Error(text)),
    };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

let bridge;
let taken;
let failures;
const handlers = {
    take: (answer) => taken.push(answer.map((video) => video.id)),
    fail: (error) => failures.push(error.message),
};

beforeEach(() => {
    bridge = fakeBridge();
    taken = [];
    failures = [];
});

afterEach(() => {
    delete window.webkit;
});

describe('latest request', () => {
    it('cancels the call under way through the bridge when a new one starts', async () => {
        const lists = latestRequest();
        lists.run(GetVideoList, handlers);
        lists.run(GetVideoList, handlers);
        await settle();
        expect(bridge.cancelled()).toEqual([bridge.callIds()[0]]);
    });

    it.each([
        ['the newer answer first', [1, 0]],
        ['the superseded answer first', [0, 1]],
    ])('takes only the newest answer, %s', async (_name, order) => {
        const lists = latestRequest();
        const runs = [lists.run(GetVideoList, handlers), lists.run(GetVideoList, handlers)];
        const answers = ['[{"id":1}]', '[{"id":2}]'];
        for (const index of order) bridge.answer(index, answers[index]);
        await Promise.all(runs);
        expect([taken, failures]).toEqual([[[2]], []]);
    });

    it('drops a late answer also for a call that cannot be cancelled', async () => {
        const lists = latestRequest();
        let answerFirst;
        const first = lists.run(() => new Promise((resolve) => (answerFirst = resolve)), handlers);
        await lists.run(async () => [{ id: 2 }], handlers);
        answerFirst([{ id: 1 }]);
        await first;
        expect(taken).toEqual([[2]]);
    });

    it('hands a failure of the latest call to fail, and is silent about a superseded one', async () => {
        const filters = latestRequest();
        const runs = [filters.run(() => GetFilteredVideos([], 3), handlers)];
        runs.push(filters.run(() => GetFilteredVideos([], 4), handlers));
        bridge.refuse(0, 'database is locked');
        bridge.refuse(1, 'disk I/O error');
        await Promise.all(runs);
        expect([taken, failures]).toEqual([[], ['disk I/O error']]);
    });

    it('hands an answer that take cannot use to fail', async () => {
        const lists = latestRequest();
        const refuse = () => {
            throw new Error('record without an id');
        };
        const run = lists.run(GetVideoList, { take: refuse, fail: handlers.fail });
        bridge.answer(0, '[{}]');
        await run;
        expect(failures).toEqual(['record without an id']);
    });

    it('cancel() drops the call under way, and a later request is taken again', async () => {
        const lists = latestRequest();
        const dropped = lists.run(GetVideoList, handlers);
        lists.cancel();
        await dropped;
        expect(bridge.cancelled()).toEqual([bridge.callIds()[0]]);
        const next = lists.run(GetVideoList, handlers);
        bridge.answer(1, '[{"id":5}]');
        await next;
        expect([taken, failures]).toEqual([[[5]], []]);
    });

    it('keeps kinds apart: a request of one kind does not cancel another', async () => {
        const lists = latestRequest();
        const filters = latestRequest();
        const runs = [lists.run(GetVideoList, handlers), filters.run(() => GetFilteredVideos([], 0), handlers)];
        bridge.answer(0, '[{"id":1}]');
        bridge.answer(1, '[{"id":2}]');
        await Promise.all(runs);
        expect([taken, bridge.cancelled()]).toEqual([[[1], [2]], []]);
    });
});
