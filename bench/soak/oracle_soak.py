"""The oracle soak: what the window shows, checked against the library.

On a library of 300 and more clips (library.py, kept under build/), the
window driver (tessel-e2e: the program's own start-up, settings, library,
service and page) runs sessions of oracle.js, which sends random real input
through X and after every step compares the window with an independent
reading of tessel.db (sqlite3) and the state the soak set. A session ends at
its first failure, which keeps its seed, inputs and X's picture; the next
session starts the window again on the same library and goes on with the
next seed of the run. A session that stops sending input for 90 s (a
window that no longer answers, as its scenario runs in the page) is a
failure too: X's picture of it is kept and the window is killed.
"""
import json
import os
import shutil
import subprocess
import tempfile
import time

import library

HERE = os.path.dirname(os.path.abspath(__file__))
E2E_DIR = os.path.normpath(os.path.join(HERE, '..', '..', 'tests', 'e2e'))
SCENARIO_PARTS = ['expected.js', 'window_reading.js', 'oracle.js']
SILENCE_LIMIT = 90


def scenario_text():
    return '\n'.join(open(os.path.join(HERE, part), encoding='utf-8').read() for part in SCENARIO_PARTS)


def keep_freeze(desktop, driver, out, seed, progress):
    folder = os.path.join(out, f'failure-{seed}-{int(time.time() * 1000)}')
    os.makedirs(folder, exist_ok=True)
    found = desktop.x('xdotool', 'search', '--onlyvisible', '--pid', str(driver.pid)).stdout.split()
    if found:
        desktop.x('import', '-window', found[-1], os.path.join(folder, 'window.png'))
    with open(progress, encoding='utf-8', errors='replace') as f:
        recent = f.read().splitlines()[-50:]
    text = f'the window stopped answering: no input went through for {SILENCE_LIMIT} s'
    with open(os.path.join(folder, 'inputs.txt'), 'w') as f:
        f.write('\n'.join([f'seed {seed}', text, *recent]) + '\n')
    return f'{text} (kept in {folder})'


def run_session(desktop, driver_path, config_home, folder, out, work, seed, view, seconds):
    progress = os.path.join(work, f'progress-{seed}.txt')
    open(progress, 'w').close()
    shots = os.path.join(work, 'shots')
    os.makedirs(shots, exist_ok=True)
    scenario = os.path.join(work, 'oracle-scenario.js')
    with open(scenario, 'w', encoding='utf-8') as f:
        f.write(scenario_text())
    home = os.path.join(work, 'home')
    os.makedirs(os.path.join(home, '.local', 'share'), exist_ok=True)
    env = dict(desktop.env, TESSEL_E2E_DIR=E2E_DIR, TESSEL_E2E_SHOTS=shots,
               # The Trash is the soak's own, never the user's.
               HOME=home, XDG_DATA_HOME=os.path.join(home, '.local', 'share'),
               SOAK_SEED=str(seed), SOAK_VIEW=view, SOAK_SECONDS=str(int(seconds)), SOAK_FOLDER=folder, SOAK_OUT=out,
               SOAK_PROGRESS=progress, SOAK_ONLY=os.environ.get("SOAK_ONLY", ""),
               SOAK_DB=os.path.join(config_home, 'brindlework', 'tesselview', 'tessel.db'))
    log = open(os.path.join(out, 'window.log'), 'ab')
    driver = subprocess.Popen([driver_path, '--config-home', config_home, '--screenshot-dir', shots,
                               '--timeout', str(int(seconds) + 300), scenario],
                              env=env, stdout=subprocess.PIPE, stderr=log)
    failure = None
    while driver.poll() is None:
        time.sleep(2)
        if time.time() - os.path.getmtime(progress) > SILENCE_LIMIT:
            failure = keep_freeze(desktop, driver, out, seed, progress)
            driver.kill()
            break
    output = driver.communicate()[0].decode('utf-8', 'replace')
    log.close()
    result = {}
    for line in reversed(output.splitlines()):
        try:
            result = json.loads(line)
            break
        except ValueError:
            continue
    with open(progress, encoding='utf-8', errors='replace') as f:
        sent = sum(1 for _ in f)
    if failure is None:
        failure = result.get('failure')
        if not result and driver.returncode != 0:
            failure = f'the window driver ended with status {driver.returncode} (see {out}/window.log)'
    return {'seed': seed, 'inputs': sent, 'checks': result.get('checks', 0), 'steps': result.get('steps', 0),
            'failure': failure}


def run_oracle(args, desktop_class, write_settings):
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    driver_path = os.path.abspath(args.driver or os.path.join(os.path.dirname(args.binary), 'tessel-e2e'))
    cached = library.make_library(os.path.dirname(out))
    work = tempfile.mkdtemp(prefix='tessel-oracle-')
    folder = os.path.join(work, 'clips')
    shutil.copytree(cached, folder)
    config_home = os.path.join(work, 'config')
    desktop = desktop_class(work, args.display)
    sessions = []
    try:
        deadline = time.monotonic() + args.minutes * 60
        while time.monotonic() < deadline - 20:
            # Each session starts from the settings of a first start; the
            # library and the clip folder go on from the last session.
            # Sessions take the two views of the playlist in turn.
            write_settings(config_home, folder)
            view = 'pictures' if len(sessions) % 2 else 'titles'
            with open(os.path.join(config_home, 'brindlework', 'tesselview', 'config.yaml'), 'a') as f:
                f.write(f'playlist_view: "{view}"\n')
            seed = args.seed + 7919 * len(sessions)
            sessions.append(run_session(desktop, driver_path, config_home, folder, out, work, seed, view,
                                        deadline - time.monotonic()))
            if sessions[-1]['failure']:
                print(f'soak failure (seed {seed}): {sessions[-1]["failure"]}', flush=True)
    finally:
        desktop.close()
        shutil.rmtree(work, ignore_errors=True)
    failures = [s['failure'] for s in sessions if s['failure']]
    summary = {'mode': 'oracle', 'seed': args.seed, 'minutes': args.minutes, 'sessions': len(sessions),
               'inputs': sum(s['inputs'] for s in sessions), 'checks': sum(s['checks'] for s in sessions),
               'steps': sum(s['steps'] for s in sessions), 'failures': failures, 'out': out}
    print(json.dumps(summary, ensure_ascii=False))
    return 1 if failures else 0
