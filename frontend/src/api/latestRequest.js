// "The latest request wins" for one kind of request (the play list, the
// filter's answer, a clip's tags): starting a request cancels the one of the
// same kind still under way, through the service call's cancel(), so the back
// end drops its answer and only the newest answer is ever taken.
export function latestRequest() {
    let pending = null;
    let latest = null;

    // Cancels the request under way, if any; its answer and its failure are dropped.
    function cancel() {
        const request = pending;
        pending = null;
        latest = null;
        request?.cancel?.();
    }

    // Starts a request with start() (a service call) and hands its answer to
    // take, or its failure (a throwing take's too) to fail, unless a later
    // request or cancel() superseded it: then neither runs. The promise
    // returned settles when that is done, and never rejects because of the call.
    async function run(start, { take, fail }) {
        cancel();
        const token = {};
        latest = token;
        try {
            const request = start();
            pending = request;
            const answer = await request;
            if (latest === token) take(answer);
        } catch (error) {
            if (latest === token) fail(error);
        } finally {
            if (latest === token) {
                latest = null;
                pending = null;
            }
        }
    }

    return { run, cancel };
}
