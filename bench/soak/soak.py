#!/usr/bin/env python3
"""A soak of the real program under random real input.

Starts the program on a private X display (Xvfb with openbox, its own
session bus) over a folder of clips of all four containers, and for the
given minutes sends random input through X as a person would: clicks on the
controls, rows, panels and dialogs, the shortcut keys, typing, resizes,
fullscreen. Every few seconds it checks that the process lives and that the
window shows the page (never all background colour for more than 2 s).
A failure keeps the screenshot and the last 50 inputs in its own folder;
the program is then started again and the soak goes on. At the end the
window is closed as a person does, and the program must end with status 0.

    soak.py --binary build/tesselview --seed 1 --minutes 30 --out DIR

Prints one JSON line: seed, minutes, inputs, checks, failures.

With --oracle the soak checks what the window shows against the library
instead (oracle_soak.py): rows, marks, stars, the selection, the playing
clip, and that the window answers.
"""
import argparse
import json
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
from collections import deque

BACKGROUND = '#1B2636'
CONTAINERS = ['mp4', 'webm', 'mkv', 'avi']
CODECS = {
    'mp4': ['-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', '-c:a', 'aac'],
    'webm': ['-c:v', 'libvpx-vp9', '-deadline', 'realtime', '-cpu-used', '8', '-pix_fmt', 'yuv420p',
             '-c:a', 'libopus'],
    'mkv': ['-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', '-c:a', 'aac'],
    'avi': ['-c:v', 'mpeg4', '-q:v', '5', '-c:a', 'libmp3lame'],
}
KEYS = ['space', 'n', 'p', 'l', 'c', 'f', 'h', 'question', 'Escape', 'Escape', 'Left', 'Right',
        'Up', 'Down', 'Return', 'Tab', 'shift+Tab', 'slash', 'ctrl+f', 'ctrl+k', 'x', 'a']
WORDS = ['clip', 'a', 'sub', '07', 'zz', 'webm', '视频']


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, **kwargs)


def make_clips(folder, count):
    """Short test clips of every container, some portrait, some in a subfolder."""
    os.makedirs(folder, exist_ok=True)
    jobs = []
    for index in range(count):
        container = CONTAINERS[index % len(CONTAINERS)]
        sub = 'sub' if index % 5 == 0 else ''
        path = os.path.join(folder, sub, f'clip {index:02d}.{container}')
        if os.path.exists(path):
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        size = '240x320' if index % 7 == 0 else '320x240'
        seconds = str(4 + index % 17)
        jobs.append(subprocess.Popen(
            ['ffmpeg', '-nostdin', '-loglevel', 'error', '-y',
             '-f', 'lavfi', '-i', f'testsrc=duration={seconds}:size={size}:rate=25',
             '-f', 'lavfi', '-i', f'sine=frequency=440:duration={seconds}',
             *CODECS[container], '-shortest', path]))
        if len(jobs) >= 4:
            jobs.pop(0).wait()
    for job in jobs:
        job.wait()


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


class Desktop:
    """A private X display with a window manager and a session bus."""

    def __init__(self, work, number=None):
        self.processes = []
        number = number or 600 + random.SystemRandom().randrange(300)
        while os.path.exists(f'/tmp/.X11-unix/X{number}'):
            number += 1
        runtime = os.path.join(work, 'runtime')
        os.makedirs(runtime, mode=0o700)
        self.env = dict(os.environ, DISPLAY=f':{number}', XDG_RUNTIME_DIR=runtime,
                        DBUS_SESSION_BUS_ADDRESS=f'unix:path={runtime}/bus')
        self.spawn(['Xvfb', f':{number}', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'])
        for _ in range(100):
            if run(['xdpyinfo'], env=self.env).returncode == 0:
                break
            time.sleep(0.1)
        self.spawn(['dbus-daemon', '--session', f'--address={self.env["DBUS_SESSION_BUS_ADDRESS"]}',
                    '--nofork'])
        self.spawn(['openbox', '--sm-disable'])
        time.sleep(0.5)

    def spawn(self, argv, **kwargs):
        process = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, **kwargs)
        self.processes.append(process)
        return process

    def x(self, *argv, timeout=20):
        try:
            return run(list(argv), env=self.env, timeout=timeout)
        except subprocess.TimeoutExpired:
            return subprocess.CompletedProcess(argv, 124, '', 'timed out')

    def close(self):
        for process in reversed(self.processes):
            process.terminate()
        for process in self.processes:
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()


class Program:
    def __init__(self, desktop, binary, config_home, log_path):
        self.desktop = desktop
        self.log = open(log_path, 'ab')
        env = dict(desktop.env, XDG_CONFIG_HOME=config_home)
        self.process = subprocess.Popen([binary], env=env, stdout=self.log, stderr=self.log)
        self.window = None
        for _ in range(150):
            found = desktop.x('xdotool', 'search', '--onlyvisible', '--pid', str(self.process.pid))
            if found.stdout.strip():
                self.window = found.stdout.split()[-1]
                break
            if self.process.poll() is not None:
                break
            time.sleep(0.2)

    def alive(self):
        return self.process.poll() is None

    def geometry(self):
        out = self.desktop.x('xdotool', 'getwindowgeometry', '--shell', self.window).stdout
        values = dict(line.split('=', 1) for line in out.split() if '=' in line)
        return int(values.get('WIDTH', 1024)), int(values.get('HEIGHT', 768))

    def stop(self):
        if self.alive():
            self.process.kill()
            self.process.wait()
        self.log.close()


def background_share(desktop, program, shot):
    """Share of the window's pixels in the background colour, from X's picture."""
    if desktop.x('import', '-window', program.window, shot).returncode != 0:
        return None
    size = desktop.x('identify', '-format', '%w %h', shot).stdout.split()
    if len(size) != 2:
        return None
    width, height = map(int, size)
    differing = desktop.x('compare', '-metric', 'AE', '-fuzz', '3%', shot, '-size',
                          f'{width}x{height}', f'xc:{BACKGROUND}', 'null:').stderr.split()
    try:
        return 1 - float(differing[0]) / (width * height)
    except (IndexError, ValueError):
        return None


class Hands:
    """Random real input on the window: what a person might do next."""

    def __init__(self, desktop, program, rng):
        self.desktop = desktop
        self.program = program
        self.rng = rng
        self.recent = deque(maxlen=50)

    def record(self, what):
        self.recent.append(f'{time.strftime("%H:%M:%S")} {what}')

    def click(self, x, y, count=1):
        self.desktop.x('xdotool', 'mousemove', '--window', self.program.window, str(x), str(y),
                       'click', '--repeat', str(count), '--delay', '90', '1')
        self.record(f'click {x},{y}' + (f' x{count}' if count > 1 else ''))

    def key(self, name):
        self.desktop.x('xdotool', 'key', '--clearmodifiers', name)
        self.record(f'key {name}')

    def act(self):
        width, height = self.program.geometry()
        self.desktop.x('xdotool', 'windowactivate', '--sync', self.program.window, timeout=5)
        choice = self.rng.random()
        bar_y = height - 30
        if choice < 0.25:  # the control bar's buttons and stars, centred
            offset = self.rng.choice([-228, -186, -144, -102, -48, 5, 90, 114, 138, 162, 186, 307])
            self.click(width // 2 + offset, bar_y)
        elif choice < 0.40:  # the playlist's header buttons and rows
            if self.rng.random() < 0.4:
                self.click(width - self.rng.choice([27, 69, 111, 157, 203]), 24)
            else:
                self.click(width - 150, 118 + 39 * self.rng.randrange(12))
        elif choice < 0.50:  # the category manager's side and any dialog
            self.click(self.rng.randrange(20, 320), self.rng.randrange(20, height - 60))
        elif choice < 0.62:  # anywhere, as a person who misses
            self.click(self.rng.randrange(width), self.rng.randrange(height),
                       2 if self.rng.random() < 0.2 else 1)
        elif choice < 0.85:
            self.key(self.rng.choice(KEYS))
        elif choice < 0.90:  # typing where the focus is (a search field, perhaps)
            word = self.rng.choice(WORDS)
            self.desktop.x('xdotool', 'type', '--delay', '40', word)
            self.record(f'type {word}')
        elif choice < 0.95:  # the middle of a dialog, where its buttons are
            self.click(width // 2 + self.rng.randrange(-250, 250),
                       height // 2 + self.rng.randrange(-200, 250))
        else:
            new_width = self.rng.randrange(640, 1600)
            new_height = self.rng.randrange(480, 1000)
            self.desktop.x('xdotool', 'windowsize', self.program.window, str(new_width),
                           str(new_height))
            self.record(f'resize {new_width}x{new_height}')


def write_settings(config_home, folder):
    """A settings file as on a first start: the clip folder, a free port, English."""
    directory = os.path.join(config_home, 'brindlework', 'tesselview')
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, 'config.yaml'), 'w') as f:
        f.write(f'language: "en"\nserver:\n    port: {free_port()}\nvideopath:\n    path: "{folder}"\n')


def keep_failure(out, number, reason, shot, hands, program_log):
    folder = os.path.join(out, f'failure-{number}')
    os.makedirs(folder, exist_ok=True)
    if shot and os.path.exists(shot):
        shutil.copy(shot, os.path.join(folder, 'window.png'))
    with open(os.path.join(folder, 'inputs.txt'), 'w') as f:
        f.write(reason + '\n' + '\n'.join(hands.recent) + '\n')
    if os.path.exists(program_log):
        shutil.copy(program_log, os.path.join(folder, 'program.log'))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--binary', required=True)
    parser.add_argument('--seed', type=int, default=1)
    parser.add_argument('--minutes', type=float, default=30)
    parser.add_argument('--clips', type=int, default=60)
    parser.add_argument('--clip-folder', default='/tmp/tessel-soak-clips')
    parser.add_argument('--out', default='soak-out')
    parser.add_argument('--display', type=int, default=None, help='the X display number to use')
    parser.add_argument('--oracle', action='store_true',
                        help='compare what the window shows with the library (see oracle_soak.py)')
    parser.add_argument('--driver', default=None, help='tessel-e2e, for --oracle (beside --binary)')
    args = parser.parse_args()
    if args.oracle:
        import oracle_soak
        return oracle_soak.run_oracle(args, Desktop, write_settings)

    rng = random.Random(args.seed)
    binary = os.path.abspath(args.binary)
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    make_clips(args.clip_folder, args.clips)
    work = tempfile.mkdtemp(prefix='tessel-soak-')
    config_home = os.path.join(work, 'config')
    write_settings(config_home, args.clip_folder)
    desktop = Desktop(work, args.display)
    program_log = os.path.join(out, 'program.log')
    failures = []
    inputs = checks = starts = 0
    program = None
    try:
        deadline = time.monotonic() + args.minutes * 60
        while time.monotonic() < deadline:
            program = Program(desktop, binary, config_home, program_log)
            starts += 1
            if not program.window:
                failures.append('no window after start')
                keep_failure(out, len(failures), failures[-1], None, Hands(desktop, program, rng),
                             program_log)
                program.stop()
                continue
            time.sleep(10)  # the page's first screen, on a busy machine too
            hands = Hands(desktop, program, rng)
            blank_since = None
            next_check = time.monotonic()
            while time.monotonic() < deadline:
                hands.act()
                inputs += 1
                time.sleep(rng.uniform(0.05, 0.6))
                if time.monotonic() < next_check:
                    continue
                checks += 1
                shot = os.path.join(work, 'check.png')
                if not program.alive():
                    failures.append(f'the program ended with status {program.process.returncode}')
                    keep_failure(out, len(failures), failures[-1], None, hands, program_log)
                    break
                share = background_share(desktop, program, shot)
                if share is not None and share > 0.97:
                    blank_since = blank_since or time.monotonic()
                    # Looked at again after a second: blank for more than 2 s is a failure.
                    if time.monotonic() - blank_since > 2:
                        failures.append(f'window all background colour ({share:.3f}) for over 2 s')
                        keep_failure(out, len(failures), failures[-1], shot, hands, program_log)
                        program.stop()
                        break
                    next_check = time.monotonic() + 1
                else:
                    blank_since = None
                    next_check = time.monotonic() + 3
        # Closing as a person does: the window manager's close.
        if program and program.alive():
            desktop.x('xdotool', 'windowactivate', '--sync', program.window, timeout=5)
            desktop.x('xdotool', 'key', '--clearmodifiers', 'alt+F4')
            try:
                status = program.process.wait(15)
                if status != 0:
                    failures.append(f'closing the window ended with status {status}')
            except subprocess.TimeoutExpired:
                failures.append('the program did not end within 15 s of its window closing')
            if failures and failures[-1].startswith(('closing', 'the program did not')):
                keep_failure(out, len(failures), failures[-1], None, hands, program_log)
    finally:
        if program:
            program.stop()
        desktop.close()
        shutil.rmtree(work, ignore_errors=True)
    print(json.dumps({'seed': args.seed, 'minutes': args.minutes, 'starts': starts, 'inputs': inputs,
                      'checks': checks, 'failures': failures, 'out': out}))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
