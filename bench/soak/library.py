"""A realistic clip folder for the soak, made once and kept under build/.

A dozen distinct clips of 5 to 7 s (every container; H.264, HEVC, VP9, AV1,
MPEG-4 Part 2; MKVs with SRT and ASS subtitle tracks and chapters; some
portrait) are encoded; the rest of the 300 and more are remuxes of them, looped to 25 to 35 s, with
another title in their metadata (other bytes) under other names, and a few
are byte-identical copies. Names are English, Chinese, Japanese and Korean,
with brackets, and some are long enough to wrap; folders are nested.

    make_library(cache_root) -> the folder, made again only when LIBRARY_VERSION changes
"""
import os
import random
import shutil
import subprocess
from concurrent.futures import ThreadPoolExecutor

LIBRARY_VERSION = 3

# container, video codec arguments, audio codec arguments, size, seconds
SOURCES = [
    ('mp4', ['-c:v', 'libx264', '-preset', 'ultrafast'], ['-c:a', 'aac'], '320x180', 5),
    ('mp4', ['-c:v', 'libx264', '-preset', 'ultrafast'], ['-c:a', 'aac'], '180x320', 6),
    ('mp4', ['-c:v', 'libx265', '-preset', 'ultrafast', '-tag:v', 'hvc1', '-x265-params', 'log-level=error'],
     ['-c:a', 'aac'], '320x180', 6),
    ('mp4', ['-c:v', 'libsvtav1', '-preset', '12'], ['-c:a', 'aac'], '320x180', 5),
    ('mkv', ['-c:v', 'libx264', '-preset', 'ultrafast'], ['-c:a', 'aac'], '320x180', 6),
    ('mkv', ['-c:v', 'libx265', '-preset', 'ultrafast', '-x265-params', 'log-level=error'], ['-c:a', 'aac'],
     '320x180', 7),
    ('mkv', ['-c:v', 'libx264', '-preset', 'ultrafast'], ['-c:a', 'aac'], '180x320', 5),
    ('webm', ['-c:v', 'libvpx-vp9', '-deadline', 'realtime', '-cpu-used', '8'], ['-c:a', 'libopus'],
     '320x180', 6),
    ('webm', ['-c:v', 'libsvtav1', '-preset', '12'], ['-c:a', 'libopus'], '320x180', 5),
    ('webm', ['-c:v', 'libvpx-vp9', '-deadline', 'realtime', '-cpu-used', '8'], ['-c:a', 'libopus'],
     '180x320', 7),
    ('avi', ['-c:v', 'mpeg4', '-q:v', '5'], ['-c:a', 'libmp3lame'], '320x180', 6),
    ('avi', ['-c:v', 'mpeg4', '-q:v', '5'], ['-c:a', 'libmp3lame'], '180x320', 5),
]
LOOPS = 4
PATTERNS = ['testsrc', 'smptebars', 'rgbtestsrc', 'testsrc2']
SUBTITLED = {4, 5}  # the MKVs of SOURCES that get subtitle tracks and chapters
FOLDERS = ['', '', 'trips', 'trips/2021/summer', 'trips/2022', '家族/旅行', 'アニメ/第1期', 'misc/[old] stuff',
           '한국', 'deep/a/b/c/d']
WORDS = ['sunset', 'beach', 'harbour', 'city lights', 'mountain', 'rain', 'forest walk', 'snow', 'market',
         'river', 'night drive', 'garden']
CJK = ['日落', '海滩', '夕焼け', '東京の夜', '山の雪', '바다', '서울 야경', '猫咪', '花火大会']


def _run(argv):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _subtitle_files(folder):
    srt = os.path.join(folder, 'track.srt')
    with open(srt, 'w', encoding='utf-8') as f:
        f.write('1\n00:00:00,000 --> 00:00:00,900\nHello\n\n2\n00:00:01,000 --> 00:00:01,900\nWorld\n')
    ass = os.path.join(folder, 'track.ass')
    with open(ass, 'w', encoding='utf-8') as f:
        f.write('[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 180\n\n'
                '[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, BackColour, Bold, Italic, '
                'BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n'
                'Style: Default,Sans,16,&H00FFFFFF,&H00000000,0,0,1,1,0,2,10,10,10,1\n\n'
                '[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n'
                'Dialogue: 0,0:00:00.00,0:00:00.90,Default,,0,0,0,,字幕 one\n'
                'Dialogue: 0,0:00:01.00,0:00:01.90,Default,,0,0,0,,字幕 two\n')
    chapters = os.path.join(folder, 'chapters.txt')
    with open(chapters, 'w', encoding='utf-8') as f:
        f.write(';FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=One\n'
                '[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Two\n')
    return srt, ass, chapters


def _encode(index, source, folder, extras):
    container, video, audio, size, seconds = source
    pattern = PATTERNS[index % len(PATTERNS)]
    path = os.path.join(folder, f'source-{index:02d}.{container}')
    argv = ['ffmpeg', '-nostdin', '-loglevel', 'error', '-y',
            '-f', 'lavfi', '-i', f'{pattern}=duration={seconds}:size={size}:rate=15',
            '-f', 'lavfi', '-i', f'sine=frequency={300 + 40 * index}:duration={seconds}']
    maps = ['-map', '0:v', '-map', '1:a']
    if index in SUBTITLED:
        srt, ass, chapters = extras
        argv += ['-i', srt, '-i', ass, '-i', chapters]
        maps += ['-map', '2:s', '-map', '3:s', '-map_chapters', '4', '-c:s:0', 'srt', '-c:s:1', 'ass']
    _run(argv + maps + video + ['-pix_fmt', 'yuv420p'] + audio + [path])
    return path


def _names(rng, count):
    """File names (without extension) of every kind, unique."""
    names = []
    for index in range(count):
        kind = index % 8
        word = WORDS[index % len(WORDS)]
        if kind in (0, 1, 2):
            name = f'{word} {index:03d}'
        elif kind == 3:
            name = f'{CJK[index % len(CJK)]} {index:03d}'
        elif kind == 4:
            name = f'[{2015 + index % 9}] {word} (part {index % 4 + 1}) {{{index:03d}}}'
        elif kind == 5:
            name = (f'A rather long title of the {word} clip from the trip that went on and on '
                    f'number {index:03d} of the whole summer')
        elif kind == 6:
            name = f'{CJK[index % len(CJK)]}と{word}の動画 第{index:03d}話'
        else:
            name = f'clip {index}'
        names.append(name)
    rng.shuffle(names)
    return names


def make_library(cache_root, count=320):
    folder = os.path.join(cache_root, f'soak-library-v{LIBRARY_VERSION}')
    done = os.path.join(folder, '.complete')
    if os.path.exists(done):
        return os.path.join(folder, 'clips')
    shutil.rmtree(folder, ignore_errors=True)
    sources_dir = os.path.join(folder, 'sources')
    clips = os.path.join(folder, 'clips')
    os.makedirs(sources_dir)
    os.makedirs(clips)
    extras = _subtitle_files(sources_dir)
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        sources = list(pool.map(lambda pair: _encode(pair[0], pair[1], sources_dir, extras),
                                enumerate(SOURCES)))
    rng = random.Random(LIBRARY_VERSION)
    names = _names(rng, count)
    jobs = []
    for index, name in enumerate(names):
        source = sources[index % len(sources)]
        container = source.rsplit('.', 1)[1]
        sub = FOLDERS[index % len(FOLDERS)]
        target = os.path.join(clips, sub, f'{name}.{container}')
        os.makedirs(os.path.dirname(target), exist_ok=True)
        jobs.append((source, target, name))

    def remux(job):
        source, target, name = job
        # Looped without coding again: long enough that a clip chosen plays on
        # through many steps (the soak does not follow a clip to its end).
        _run(['ffmpeg', '-nostdin', '-loglevel', 'error', '-y', '-stream_loop', str(LOOPS), '-i', source,
              '-map', '0', '-c', 'copy',
              '-metadata', f'title={name}', target])

    with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        list(pool.map(remux, jobs))
    # A few byte-identical copies, as a person keeps them.
    for source, target, name in jobs[:6]:
        stem, extension = os.path.splitext(target)
        shutil.copyfile(target, f'{stem} (copy){extension}')
    open(done, 'w').close()
    return clips
