"""Finding and loading libtessel, and the C signatures the package calls.

The build writes ``_paths.py`` beside this file: where the library lies relative to the package
(``build/python/tessel`` -> ``build/lib``; installed, ``<prefix>/lib/python3/dist-packages/tessel``
-> ``<prefix>/<libdir>``) and where the installation put it. When neither holds the library (the
package was copied elsewhere), the system's usual search for ``libtessel.so.1`` decides.
"""

import ctypes
import ctypes.util
import os

from . import _paths


class FrameInfo(ctypes.Structure):
    """``tessel_frame_info`` of lib/tessel.h."""

    _fields_ = [
        ("sequence", ctypes.c_uint64),
        ("timestamp_ns", ctypes.c_int64),
        ("missed", ctypes.c_uint32),
        ("width", ctypes.c_uint32),
        ("height", ctypes.c_uint32),
        ("bits", ctypes.c_uint32),
        ("memory_format", ctypes.c_uint32),
        ("page", ctypes.c_uint32),
    ]


_board = ctypes.c_void_p
_size = ctypes.c_size_t
_text = ctypes.c_char_p
# A frame's buffer: the first byte of a numpy array (ctypes.c_ubyte.from_buffer), passed by reference,
# which costs less than asking the array for its address.
_bytes = ctypes.POINTER(ctypes.c_ubyte)

# name: (result, arguments). Those of the controls API may be missing from an older library; they
# are then absent from the loaded library's attributes and the calls that need them say so.
_SIGNATURES = {
    "tessel_open": (_board, [ctypes.c_int, ctypes.POINTER(ctypes.c_int)]),
    "tessel_close": (None, [_board]),
    "tessel_capture": (ctypes.c_int, [_board, _bytes, _size, _size, ctypes.c_int, ctypes.POINTER(FrameInfo)]),
    "tessel_stream_start": (ctypes.c_int, [_board]),
    "tessel_stream_next": (ctypes.c_int,
                           [_board, _bytes, _size, _size, ctypes.c_int, ctypes.POINTER(FrameInfo)]),
    "tessel_stream_stop": (ctypes.c_int, [_board]),
    "tessel_strerror": (_text, [ctypes.c_int]),
    "tessel_set": (ctypes.c_int, [_board, _text, ctypes.c_char_p, _size]),
    "tessel_get": (ctypes.c_int, [_board, _text, ctypes.c_char_p, _size]),
    "tessel_status_json": (ctypes.c_int, [_board, ctypes.c_char_p, _size]),
    "tessel_boards_json": (ctypes.c_int, [ctypes.c_char_p, _size]),
    "tessel_memory": (ctypes.c_void_p, [_board, ctypes.POINTER(_size)]),
    "tessel_bind": (ctypes.c_int, [_board]),
    "grabstore": (ctypes.c_int32, [_text]),
    "grabrestore": (ctypes.c_int32, [_text]),
    "csavedibm": (ctypes.c_int32, [_text, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32]),
    "cloaddibm": (ctypes.c_int32, [_text, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32]),
    "cgeterr": (ctypes.c_int32, []),
}


def _candidates():
    here = os.path.dirname(os.path.abspath(__file__))
    yield os.path.normpath(os.path.join(here, _paths.LIBRARY_RELATIVE))
    yield _paths.LIBRARY_ABSOLUTE


def _load():
    for path in _candidates():
        if os.path.exists(path):
            return ctypes.CDLL(path), path
    name = ctypes.util.find_library("tessel") or _paths.LIBRARY_NAME
    try:
        return ctypes.CDLL(name), name
    except OSError as error:
        tried = ", ".join(_candidates())
        raise ImportError(f"tessel: the library {_paths.LIBRARY_NAME} is neither at {tried} nor on the "
                          f"system's library path ({error})") from None


lib, path = _load()
for _name, (_result, _arguments) in _SIGNATURES.items():
    _function = getattr(lib, _name, None)
    if _function is not None:
        _function.restype = _result
        _function.argtypes = _arguments


def has(name):
    """Whether the loaded library exports ``name``."""
    return hasattr(lib, name)
