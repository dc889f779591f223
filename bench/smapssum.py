#!/usr/bin/env python3
"""Resident memory of processes from /proc/PID/smaps copies (playerbench --smaps DIR), added
up per group of mappings and per library, side by side as Markdown tables.

Usage: bench/smapssum.py [--top N] NAME=FILE NAME=FILE ...
"""
import re
import sys
from collections import defaultdict

HEADER = re.compile(r'^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$')

# The first group whose pattern matches a mapping's file name takes it.
GROUPS = [
    ('heap, stacks and other anonymous memory', r'^(\[heap\]|\[stack\]|\[anon\]|\[anon:.*\])$'),
    ('Qt and its plugins', r'^libQt|^libq\w+\.so$|^qtui\.so$|^libaudqt'),
    ('OpenGL, X and D-Bus client libraries', r'^lib(GL|EGL|OpenGL|GLX|GLdispatch|X|xcb|xkb|drm|dbus|va|vdpau|mfx|OpenCL)'),
    ('TLS, crypto and Kerberos', r'^lib(crypto|ssl|gnutls|nettle|hogweed|gmp|p11-kit|tasn1|gcrypt|gpg-error|k5crypto|krb5|gssapi|keyutils|com_err)'),
    ('network (curl, neon, LDAP, proxies)', r'^lib(curl|ssh2|nghttp2|rtmp|ldap|lber|sasl2|psl|idn2|proxy|brotli|neon|resolv)'),
    ('audio and codecs', r'^lib(pulse|mpg123|av|swresample|soxr|gomp|sndfile|FLAC|vorbis|ogg|opus|mp3lame|asyncns|mad|audcore|audtag)|^(pulse_audio|madplug|neon|mpris2)\.so$|^memfd:pulseaudio'),
    ('fonts, text and images', r'^lib(freetype|harfbuzz|fontconfig|icu|graphite2|png|jpeg|md4c|pcre2|double-conversion|unistring|expat|xml2)|\.(ttf|otf)$|^LC_'),
    ('GLib and GIO', r'^lib(glib|gio|gobject|gmodule)'),
    ('C and C++ runtime', r'^(libc|libm|libstdc\+\+|libgcc_s|ld-linux-x86-64)\.so|^ld-linux'),
]


def load(path):
    """Rss in kB per mapping name; anonymous mappings are named [anon]."""
    rss = defaultdict(int)
    name = None
    program = None
    with open(path) as smaps:
        for line in smaps:
            header = HEADER.match(line)
            if header:
                name = header.group(1).strip().rsplit('/', 1)[-1] or '[anon]'
                if program is None and header.group(1).startswith('/'):
                    program = name
            elif line.startswith('Rss:') and name is not None:
                rss[name] += int(line.split()[1])
    return rss, program


def group_of(name, program):
    if name == program:
        return 'the program itself'
    for title, pattern in GROUPS:
        if re.search(pattern, name):
            return title
    return 'other libraries and files'


def mb(kb):
    return '%.1f' % (kb / 1024)


def main(argv):
    top = 25
    if len(argv) > 2 and argv[1] == '--top':
        top = int(argv[2])
        argv = argv[2:]
    columns = [arg.split('=', 1) for arg in argv[1:]]
    if not columns or any(len(c) != 2 for c in columns):
        sys.exit(__doc__)
    try:
        loaded = [load(path) for _, path in columns]
    except OSError as error:
        sys.exit('smapssum: %s' % error)
    names = [name for name, _ in columns]

    groups = defaultdict(lambda: [0] * len(loaded))
    for i, (rss, program) in enumerate(loaded):
        for name, kb in rss.items():
            groups[group_of(name, program)][i] += kb
    print('| resident MB | ' + ' | '.join(names) + ' |')
    print('|---|' + '---|' * len(names))
    for title, kbs in sorted(groups.items(), key=lambda item: -max(item[1])):
        print('| %s | %s |' % (title, ' | '.join(mb(kb) for kb in kbs)))
    print('| **total** | %s |' % ' | '.join(mb(sum(rss.values())) for rss, _ in loaded))

    print()
    every = defaultdict(lambda: [0] * len(loaded))
    for i, (rss, program) in enumerate(loaded):
        for name, kb in rss.items():
            every['(the program itself)' if name == program else name][i] += kb
    print('| largest mappings, resident MB | ' + ' | '.join(names) + ' |')
    print('|---|' + '---|' * len(names))
    for name, kbs in sorted(every.items(), key=lambda item: -max(item[1]))[:top]:
        print('| %s | %s |' % (name, ' | '.join(mb(kb) for kb in kbs)))


if __name__ == '__main__':
    main(sys.argv)
