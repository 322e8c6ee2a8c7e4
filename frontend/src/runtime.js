// The page's side of the shell: calls into the back end and events
// from it. Calls travel as script messages to the handler "tessel"; the
// back end answers each with the result as JSON text (a long list in
// pieces), or fails it with the error's text. Events arrive through
// window.__tessel.emit(name, data); a first subscriber to a name sends
// {subscribed: name} so that the shell hands over events of that name that
// arrived before anyone listened; window.__tessel also offers call and on
// to scripts run in the page.

const HANDLER = 'tessel';
// Pieces of a long answer asked for ahead of the one being parsed: with
// two, the next is already on its way when the page wants it.
const PIECES_ASKED_AHEAD = 2;

let nextCallId = 1;
const subscribers = new Map(); // event name -> Set of callbacks

function messageHandler() {
    return globalThis.window?.webkit?.messageHandlers?.[HANDLER];
}

function failureMessage(reason) {
    if (typeof reason === 'string') return reason;
    if (reason && typeof reason.message === 'string') return reason.message;
    return String(reason);
}

// Calls service.method with the arguments by position. The promise resolves
// with the decoded result (null for an operation that sends nothing) and
// rejects with an Error whose message is the back end's error text.
//
// promise.cancel() rejects the promise at once with an Error named
// "CancelledError" and asks the back end to drop the call's answer; a
// cancelled call never resolves. Cancelling a settled call does nothing.
//
// promise.mapElements(convert), called before the answer arrives, makes a
// list result resolve with convert(element) for each element, in order:
// a long list's elements are converted piece by piece, while the next
// piece is on its way. Any other result is passed on unconverted.
export function call(service, method, ...args) {
    const id = nextCallId++;
    const handler = messageHandler();
    const callName = `${service}.${method}`;
    let settled = false;
    let convert = null;
    let rejectCall;
    const promise = new Promise((resolve, reject) => {
        rejectCall = reject;
        if (!handler) {
            settled = true;
            reject(new Error('call bridge unavailable'));
            return;
        }
        Promise.resolve(handler.postMessage({ id, service, method, args })).then(
            (answer) => {
                if (settled) {
                    if (isPiece(answer) && answer.more) dropPieces(handler, id);
                    return;
                }
                receiveResult(handler, id, callName, answer, () => settled, convert).then(
                    (result) => {
                        if (settled) return;
                        settled = true;
                        resolve(result);
                    },
                    (error) => {
                        if (settled) return;
                        settled = true;
                        reject(error);
                    },
                );
            },
            (reason) => {
                if (settled) return;
                settled = true;
                reject(new Error(failureMessage(reason)));
            },
        );
    });
    promise.cancel = () => {
        if (settled) return;
        settled = true;
        handler.postMessage({ cancel: id });
        const error = new Error(`call cancelled: ${callName}`);
        error.name = 'CancelledError';
        rejectCall(error);
    };
    promise.mapElements = (elementConverter) => {
        convert = elementConverter;
    };
    return promise;
}

// A long list arrives in pieces, {part, more}: slices of the answer's JSON
// text cut after the commas between the list's elements, the first
// beginning with "[", the last ending with "]". The next pieces are asked
// for ({next: id}, two ahead) before the one at hand is parsed, so that
// their way here overlaps the parsing; the back end answers them in order.
// Any other answer is the whole JSON text.
function isPiece(answer) {
    return answer !== null && typeof answer === 'object' && typeof answer.part === 'string';
}

function dropPieces(handler, id) {
    Promise.resolve(handler.postMessage({ cancel: id })).catch(() => {});
}

function invalidResult(callName, reason) {
    return new Error(`invalid result from ${callName}: ${failureMessage(reason)}`);
}

// A piece that does not parse is an invalid result; a conversion that
// throws fails the call with its own error, as it would after the call.
function elementsFailure(callName, e) {
    return e instanceof SyntaxError ? invalidResult(callName, e) : e;
}

async function receiveResult(handler, id, callName, answer, cancelled, convert) {
    if (!isPiece(answer)) {
        let result;
        try {
            result = answer === undefined || answer === null ? null : JSON.parse(answer);
        } catch (e) {
            throw invalidResult(callName, e);
        }
        return convert && Array.isArray(result) ? result.map(convert) : result;
    }
    const lists = [];
    const asked = []; // requests for the pieces after the one at hand, in order
    for (let piece = answer, first = true; ; first = false) {
        while (piece.more && asked.length < PIECES_ASKED_AHEAD) {
            const request = Promise.resolve(handler.postMessage({ next: id }));
            // A request beyond the last piece fails, and nobody waits for it.
            request.catch(() => {});
            asked.push(request);
        }
        const next = piece.more ? asked.shift() : null;
        try {
            const elements = JSON.parse(`[${piece.part.slice(first ? 1 : 0, -1)}]`);
            lists.push(convert ? elements.map(convert) : elements);
        } catch (e) {
            if (next) dropPieces(handler, id);
            throw elementsFailure(callName, e);
        }
        if (!next) break;
        try {
            piece = await next;
        } catch (reason) {
            throw new Error(failureMessage(reason));
        }
        if (cancelled()) return null;
        if (!isPiece(piece)) throw invalidResult(callName, 'a piece of the answer is missing');
    }
    return lists.length === 1 ? lists[0] : [].concat(...lists);
}

// Subscribes to a back-end event. The callback gets { name, data } for each
// event of that name emitted after this call, and for those the back end
// emitted earlier while nobody on the page listened to that name (the shell
// holds them until a first subscriber tells it it is there). Returns the
// unsubscribe function.
export function on(eventName, callback) {
    let callbacks = subscribers.get(eventName);
    const first = !callbacks;
    if (!callbacks) {
        callbacks = new Set();
        subscribers.set(eventName, callbacks);
    }
    const entry = (event) => callback(event);
    callbacks.add(entry);
    if (first) announceSubscription(eventName);
    return () => {
        callbacks.delete(entry);
        if (callbacks.size === 0 && subscribers.get(eventName) === callbacks) subscribers.delete(eventName);
    };
}

function announceSubscription(eventName) {
    const handler = messageHandler();
    if (!handler) return;
    Promise.resolve(handler.postMessage({ subscribed: eventName })).catch(() => {});
}

// Delivers one event to its subscribers and tells whether anyone listened;
// the page drops an event nobody listens to (the shell keeps it). A
// throwing subscriber is logged and does not stop the others.
export function emit(name, data = null) {
    const callbacks = subscribers.get(name);
    if (!callbacks) return false;
    for (const callback of [...callbacks]) {
        try {
            callback({ name, data: data === undefined ? null : data });
        } catch (e) {
            console.error(`Failed to handle event ${name}:`, e);
        }
    }
    return true;
}

if (globalThis.window) {
    globalThis.window.__tessel = Object.freeze({ call, on, emit });
}
