# The checks every text of a host's answer goes through before the
# controller shows it, keeps it or writes it into a report, and the bounds
# they keep. The action plugins and the filters import them from here.
#
# clean_text: a text as one line with no control or bidirectional
# character. text, optional_text, count, mapping: one field of an answer,
# checked for its type and size (ValueError saying what it is). clean_tree:
# a JSON value with every string cleaned, nested at most 16 deep.

import math
import re

# The largest tree of an answer parsed, as JSON.
TREE_LIMIT = 1 << 20
# The largest file velmora-inspector --show reads: no host's file is larger.
FILE_LIMIT = 33 << 20

# What a host's text may not carry to the controller's terminal or report
# as it is: C0 and C1 controls, DEL, the line and paragraph separators, the
# bidirectional embeddings, overrides and isolates (which reorder what a
# terminal shows), and lone surrogates (which UTF-8 cannot hold).
_INVISIBLE = re.compile('[\x00-\x1f\x7f-\x9f\u2028\u2029\u202a-\u202e\u2066-\u2069\ud800-\udfff]')
_NAMED = {'\n': '\\n', '\r': '\\r', '\t': '\\t'}


def _escape(found):
    c = found.group(0)
    point = ord(c)
    if c in _NAMED:
        return _NAMED[c]
    if 0xd800 <= point <= 0xdfff:
        return '\ufffd'
    return ('\\x%02X' if point < 0x80 else '\\u%04X') % point


def clean_text(value):
    """value as one line that is safe to show, as velmora-inspector shows a
    text from outside: LF, CR and tab as \\n, \\r and \\t, any other C0
    control and DEL as \\xHH, a C1 control, U+2028, U+2029 and the
    bidirectional controls as \\uHHHH, a lone surrogate as U+FFFD. A
    backslash stays."""
    return _INVISIBLE.sub(_escape, value)


def json_kind(value):
    """What JSON calls the value's type, for a message."""
    if isinstance(value, bool):
        return 'a boolean'
    if isinstance(value, int):
        return 'a whole number'
    if isinstance(value, float):
        if value != value:
            return 'NaN'
        if value in (float('inf'), float('-inf')):
            return 'infinite'
        return 'a fractional number'
    if isinstance(value, str):
        return 'a string'
    if isinstance(value, (list, tuple)):
        return 'a list'
    if isinstance(value, dict):
        return 'an object'
    return 'missing' if value is None else 'a ' + type(value).__name__


def text(value, what, limit, default=None):
    """A string of the host's result, cleaned; ValueError where it is not a
    string or longer than limit. A missing one is default, where there is
    one."""
    if value is None and default is not None:
        return default
    if not isinstance(value, str):
        raise ValueError('%s is %s, not a string' % (what, json_kind(value)))
    if len(value) > limit:
        raise ValueError('%s is %d characters long, more than %d' % (what, len(value), limit))
    return clean_text(value)


def clean_tree(value, depth=0):
    """A copy of a JSON value with its strings cleaned; ValueError for a
    value JSON does not have or one nested deeper than 16."""
    if depth > 16:
        raise ValueError('is nested too deeply')
    if isinstance(value, dict):
        if not all(isinstance(k, str) for k in value):
            raise ValueError('has a key that is not a string')
        return {clean_text(k): clean_tree(v, depth + 1) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [clean_tree(v, depth + 1) for v in value]
    if isinstance(value, float) and not math.isfinite(value):
        raise ValueError('holds %s, which JSON does not have' % json_kind(value))
    if value is None or isinstance(value, (bool, int, float)):
        return value
    if isinstance(value, str):
        return clean_text(value)
    raise ValueError('holds a %s' % type(value).__name__)


def optional_text(value, what, limit):
    """A string of the host's result, or None where it is null or missing."""
    return None if value is None else text(value, what, limit)


def count(value, what, limit):
    """A whole number from 0 to limit; ValueError, saying what it is, for
    anything else (NaN, a fraction, a string, a number past the limit)."""
    if isinstance(value, bool) or not isinstance(value, int):
        raise ValueError('%s is %s, not a whole number' % (what, json_kind(value)))
    if value < 0:
        raise ValueError('%s is negative' % what)
    if value > limit:
        raise ValueError('%s is more than %d' % (what, limit))
    return value


def mapping(value, what):
    if not isinstance(value, dict):
        raise ValueError('%s is %s, not an object' % (what, json_kind(value)))
    return value

