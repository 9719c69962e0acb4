"""The Tessel image board from Python: frames and frame memory as numpy arrays.

A thin layer over the kit's library, ``libtessel``, through ctypes; numpy is its only
dependency. Importing the package only finds the library; nothing touches a board until a
:class:`Board` is made. Without a real board the simulated one serves (``tesselsim``).

Example::

    import tessel
    with tessel.Board(0) as board:
        board.set(format="frame", precision=8)
        picture = board.capture()          # numpy uint8 array, shape (512, 640)
        print(picture.mean())

Names:

- :func:`boards` lists the boards, as ``tesselctl list --json`` does.
- :class:`Board` binds one board: its settings (:meth:`Board.status`, :meth:`Board.get`,
  :meth:`Board.set`, with ``tesselctl``'s names and values), frames (:meth:`Board.capture`,
  :meth:`Board.frames`), frame memory itself (:attr:`Board.memory`, :meth:`Board.page`) and
  the kit's files (:meth:`Board.save`, :meth:`Board.load`).
- :class:`Frame` is one frame of a stream, with its sequence number, time and missed frames.
- :class:`TesselError` is the one exception the package raises for what the board or library
  refuses, with the library's code.

Frames are numpy arrays the caller owns (fresh copies, in display order); :attr:`Board.memory`
and :meth:`Board.page` are views of frame memory itself and say so.
"""

import ctypes
import json
import os
import sys
import weakref

try:
    import numpy as np
except ImportError as missing:  # say which package this interpreter lacks, not only the module
    raise ImportError(
        "tessel needs numpy, which this Python (%s) does not have: install Debian's "
        "python3-numpy and use /usr/bin/python3, or install numpy for this interpreter"
        % sys.executable
    ) from missing

from . import _library
from ._library import FrameInfo as _FrameInfo

_first_byte = ctypes.c_ubyte.from_buffer

__all__ = ["TesselError", "Board", "Frame", "FrameStream", "boards"]

WIDTH = 640
"""Pixels in a frame line."""
LINES = 512
"""Lines in a frame (256 in the formats that keep one field)."""
PAGE_SIZE = 512 * 1024
"""Bytes in an access page of frame memory: 512 memory lines of 1024 bytes."""

# Status codes of the capture and controls API (negative) and error codes of the older exports
# (positive, what cgeterr() gives after a failed save or load).
_E_INVALID = -1
_E_STREAMING = -8
_E_CONTROL = -11
_OLD_EXPORT_ERRORS = {
    1: "the board is in 10-bit precision",
    2: "the rectangle or position lies outside the frame",
    3: "the file cannot be created or opened",
    4: "a read or seek failed, or the file is too short",
    5: "fewer bytes were written than asked",
    6: "a working buffer cannot be allocated",
    7: "the BMP declares more than 256 palette entries",
    8: "the raw image ended early",
}


class TesselError(Exception):
    """What the board or the library refused: ``code`` is the library's code, ``message`` says it.

    ``code`` is a negative ``TESSEL_E_*`` status of the capture and controls API (-4: there is no
    board of that index, -11: a setting refused, ...) or, after a failed :meth:`Board.save` or
    :meth:`Board.load`, the positive ``TESSEL_ERR_*`` code of the file exports (3: the file cannot
    be opened, ...).

    Example::

        try:
            tessel.Board(7)
        except tessel.TesselError as error:
            print(error.code, error.message)    # -4 there is no board of that index
    """

    def __init__(self, code, message=None):
        self.code = code
        self.message = message if message is not None else _describe(code)
        super().__init__(f"{self.message} (code {code})")


def _describe(code):
    if code > 0:
        return _OLD_EXPORT_ERRORS.get(code, f"error {code}")
    return _library.lib.tessel_strerror(code).decode("utf-8", "replace")


def _need(name):
    if not _library.has(name):
        raise TesselError(_E_INVALID,
                          f"the library at {_library.path} has no {name}: it is older than this package")
    return getattr(_library.lib, name)


def _json_text(call):
    """Text of a call that fills a buffer like snprintf (needed length, or a negative status)."""
    size = 4096
    while True:
        buffer = ctypes.create_string_buffer(size)
        needed = call(buffer, size)
        if needed < 0:
            raise TesselError(needed)
        if needed < size:
            return json.loads(buffer.value.decode("utf-8"))
        size = needed + 1


def _is_bmp(path):
    return os.fsdecode(path).lower().endswith(".bmp")


def boards():
    """Every board the kit sees, as a list of dicts: the objects of ``tesselctl list --json``.

    Needs no open board. Example::

        >>> [b["index"] for b in tessel.boards()]
        [0]
    """
    function = _need("tessel_boards_json")
    return _json_text(lambda buffer, size: function(buffer, size))


class Frame:
    """One frame of :meth:`Board.frames`.

    ``array`` is the picture (a numpy array the caller owns, display order, ``uint8`` in 8-bit
    precision, ``uint16`` levels 0..1023 in 10-bit); ``sequence`` counts the stream's results
    from 0 and ``missed`` the frames lost just before this one, so ``sequence == previous +
    missed + 1``; ``timestamp_ns`` is the CLOCK_MONOTONIC time of the capture's end; ``bits``,
    ``memory_format`` and ``page`` tell the precision, ``TESSEL_FORMAT_*`` and the page of frame
    memory the board stored the frame in.

    Example::

        for frame in board.frames(30):
            print(frame.sequence, frame.missed, frame.array.mean())
    """

    __slots__ = ("array", "sequence", "timestamp_ns", "missed", "bits", "memory_format", "page")

    def __init__(self, array, info):
        self.array = array
        self.sequence = info.sequence
        self.timestamp_ns = info.timestamp_ns
        self.missed = info.missed
        self.bits = info.bits
        self.memory_format = info.memory_format
        self.page = info.page

    def __repr__(self):
        return (f"<tessel.Frame sequence={self.sequence} missed={self.missed} "
                f"{self.array.shape[1]}x{self.array.shape[0]} {self.bits}-bit>")


def _no_stream():
    return None


class FrameStream:
    """The iterator :meth:`Board.frames` gives: :class:`Frame` after :class:`Frame` of a stream.

    The stream stops when its frames are all given, when :meth:`close` is called (also by a
    ``with`` block's end, or when the iterator is collected) and when the board is closed.

    Example::

        with board.frames() as stream:
            for frame in stream:
                if frame.array.mean() > 100:
                    break
    """

    def __init__(self, board, depth, n):
        self._board = board
        self._handle = board._handle  # the stream holds the handle it streams from
        self._depth = depth
        self._left = n

    def __iter__(self):
        return self

    def __next__(self):
        if self._handle is None:
            self._board._pointer()  # raises when it was the board's close that ended the stream
            raise StopIteration
        if self._left is not None and self._left <= 0:
            self.close()
            raise StopIteration
        board = self._board
        pointer = board._pointer()
        array, info = board._copy_out(_library.lib.tessel_stream_next, pointer, self._depth)
        if info.bits == 10 and self._depth == 8:
            # Another program set 10-bit precision under the stream: this frame has only the
            # upper 8 bits of its levels; the next ones come whole.
            array = array.astype(np.uint16) << 2
        self._depth = 16 if info.bits == 10 else 8
        if self._left is not None:
            self._left -= 1
        return Frame(array, info)

    def close(self):
        """Stops the stream; the iteration ends. Closing twice does nothing.

        Example::

            stream = board.frames()
            first = next(stream)
            stream.close()
        """
        handle, self._handle = self._handle, None
        if handle is not None:
            _library.lib.tessel_stream_stop(handle.pointer)
            if self._board._stream() is self:
                self._board._stream = _no_stream

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        if getattr(self, "_handle", None) is not None and getattr(_library, "lib", None) is not None:
            self.close()


class _Handle:
    """The library's board handle. It is released once nothing needs it: neither the Board
    (until close()) nor any view of frame memory, whose mapping the handle holds."""

    def __init__(self, pointer):
        self.pointer = pointer

    def __del__(self):
        pointer, self.pointer = self.pointer, None
        # At the interpreter's end the module may be gone before its handles; the process's end
        # then releases the board.
        close = getattr(getattr(_library, "lib", None), "tessel_close", None)
        if pointer and close is not None:
            close(pointer)


class _Window:
    """Frame memory as numpy sees it: every array made from it keeps it, and so the handle and
    the mapping, alive."""

    def __init__(self, handle, address, size):
        self.handle = handle
        self.__array_interface__ = {
            "shape": (size // PAGE_SIZE, LINES, PAGE_SIZE // LINES),
            "typestr": "|u1",
            "data": (address, False),
            "version": 3,
        }


class Board:
    """One board, bound by index (0, 1, ...); a context manager whose end closes it.

    Raises :class:`TesselError` when the board cannot be bound (no driver, no board of that
    index, ...). One thread at a time per Board.

    Example::

        with tessel.Board(0) as board:
            print(board.status()["precision"])
            picture = board.capture()
    """

    def __init__(self, index=0):
        error = ctypes.c_int(0)
        pointer = _library.lib.tessel_open(int(index), ctypes.byref(error))
        if not pointer:
            raise TesselError(error.value)
        self.index = index
        self._handle = _Handle(pointer)
        self._memory = None
        self._stream = _no_stream  # the stream under way, weakly: a stream dropped stops itself
        self._precision = None

    # Binding

    def close(self):
        """Stops a stream and releases the board; later calls raise :class:`TesselError`.

        Views of :attr:`memory` made before stay valid (they keep the mapping until the last of
        them is gone) but no longer belong to a bound board. Closing twice does nothing.

        Example::

            board = tessel.Board(0)
            board.close()
        """
        stream = self._stream()
        if stream is not None:
            stream.close()
        self._handle = self._memory = None

    @property
    def closed(self):
        """Whether :meth:`close` was called. Example: ``assert not board.closed``."""
        return self._handle is None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __repr__(self):
        return f"<tessel.Board {self.index}{' closed' if self.closed else ''}>"

    def _pointer(self):
        if self._handle is None:
            raise TesselError(_E_INVALID, f"board {self.index} is closed")
        return self._handle.pointer

    # Settings

    def status(self):
        """The board's state as a dict: the object of ``tesselctl status --json``.

        Example::

            >>> board.status()["format"]
            'frame'
        """
        function = _need("tessel_status_json")
        pointer = self._pointer()
        return _json_text(lambda buffer, size: function(pointer, buffer, size))

    def get(self, name):
        """The value of one setting as :meth:`set` takes it (a str: ``"frame"``, ``"10"``, ``"on"``).

        Example::

            >>> board.get("precision")
            '8'
        """
        function = _need("tessel_get")
        pointer = self._pointer()
        value = ctypes.create_string_buffer(256)
        status = function(pointer, name.encode("utf-8"), value, len(value))
        if status != 0:
            raise TesselError(status, f"{name}: {_describe(status)}")
        return value.value.decode("utf-8")

    def set(self, *assignments, **settings):
        """Changes settings with ``tesselctl set``'s names and values, checks and register writes.

        Positional arguments are assignments as tesselctl takes them (``"format=frame"``, or
        several separated by blanks); keywords give the same with ``_`` for ``-`` in the name
        (``write_page="exclusive0"``), True/False for on/off and numbers as numbers. All are
        checked before any is applied, then applied in order (positional ones first). A refusal
        raises :class:`TesselError` with code -11 and tesselctl's reason, and changes nothing.

        Example::

            board.set("format=frame", precision=10, averaging="average", count=16)
        """
        words = []
        for assignment in assignments:
            words.extend(str(assignment).split())
        for name, value in settings.items():
            if isinstance(value, bool):
                value = "on" if value else "off"
            words.append(f"{name.replace('_', '-')}={value}")
        function = _need("tessel_set")
        pointer = self._pointer()
        message = ctypes.create_string_buffer(1024)
        status = function(pointer, " ".join(words).encode("utf-8"), message, len(message))
        self._precision = None
        if status != 0:
            text = message.value.decode("utf-8", "replace")
            raise TesselError(status, text or _describe(status))

    # Frames

    def _depth(self):
        """Bits a pixel to ask the library for: 16 when the board stores 10 bits. The precision is
        asked of the board once and then kept from what the frames tell (``set`` asks again)."""
        if self._precision is None:
            self._precision = int(self.get("precision"))
        return 16 if self._precision == 10 else 8

    def _copy_out(self, call, pointer, depth):
        array = np.empty((LINES, WIDTH), np.uint16 if depth == 16 else np.uint8)
        info = _FrameInfo()
        stride = WIDTH * depth // 8
        status = call(pointer, _first_byte(array), stride, stride * LINES, depth, info)
        if status != 0:
            raise TesselError(status)
        self._precision = info.bits
        if info.bits == 8 and depth == 16:
            array = (array >> 2).astype(np.uint8)
        if info.height != LINES:
            array = array[: info.height]
        return array, info

    def capture(self):
        """One frame with the board's settings, as a fresh numpy array in display order.

        Shape (512, 640), or (256, 640) in the formats that keep one field; ``uint8`` in 8-bit
        precision, ``uint16`` (levels 0..1023) in 10-bit. The frame is captured into the board's
        access page (or the write page register 3 selects) and copied out.

        Example::

            picture = board.capture()
            print(picture.dtype, picture.shape, picture.mean())
        """
        pointer = self._pointer()
        depth = self._depth()
        array, info = self._copy_out(_library.lib.tessel_capture, pointer, depth)
        if info.bits == 10 and depth == 8:
            # Another program set 10-bit precision since: the frame's 8 bits are not all it has.
            array, info = self._copy_out(_library.lib.tessel_capture, pointer, 16)
        return array

    def frames(self, n=None):
        """Frames at the video rate: an iterator of :class:`Frame`, ``n`` of them or without end.

        The stream starts at once and stops when the iteration ends, when the iterator (a
        :class:`FrameStream`) is closed or collected (as a loop that breaks off drops it), and
        when the board is closed. Frames the program was too slow for are missed
        and counted (:attr:`Frame.missed`); a stream overwrites pages 0 and 1 (or the usual page).

        Example::

            for frame in board.frames(30):
                print(frame.sequence, frame.array.mean())
        """
        pointer = self._pointer()
        depth = self._depth()
        status = _library.lib.tessel_stream_start(pointer)
        if status != 0:
            raise TesselError(status)
        stream = FrameStream(self, depth, n)
        self._stream = weakref.ref(stream)
        return stream

    # Frame memory

    @property
    def memory(self):
        """Frame memory itself: a writable numpy view, shape (4, 512, 1024), ``uint8``.

        Indexed by access page, memory line and byte (pixel (x, y) of page p's memory lines at
        ``[p, y, x]``, as the memory holds them, not in display order). Made in constant time,
        no copy: writes reach the board. A view keeps the board's mapping alive (it stays safe to
        use after :meth:`close`, but no longer belongs to a bound board); asked for after
        :meth:`close`, it raises :class:`TesselError`.

        Example::

            board.memory[0, 10, :640] = 255      # a white line 10 on page 0
        """
        memory = self._memory
        if memory is None:
            pointer = self._pointer()
            function = _need("tessel_memory")
            size = ctypes.c_size_t(0)
            address = function(pointer, ctypes.byref(size))
            if not address:
                raise TesselError(_E_INVALID, f"board {self.index} has no frame memory mapped")
            memory = self._memory = np.asarray(_Window(self._handle, address, size.value))
        # A view of its own for each caller, so that reshaping one in place leaves the others.
        return memory.view()

    def page(self, n):
        """The visible part of page ``n``: a writable view of :attr:`memory`, shape (512, 640).

        Memory lines as the memory holds them (in the mix format also display order).

        Example::

            print(board.page(0)[256, 320])
        """
        memory = self.memory
        if not 0 <= n < memory.shape[0]:
            raise TesselError(_E_INVALID,
                              f"page {n} is outside frame memory (pages 0 to {memory.shape[0] - 1})")
        return memory[n, :, :WIDTH]

    # Files

    def _file(self, function, path, *rectangle):
        bind = _need("tessel_bind")
        status = bind(self._pointer())
        if status != 0:
            raise TesselError(status)
        if not function(os.fsencode(path), *rectangle):
            code = _library.lib.cgeterr()
            raise TesselError(code, f"{os.fspath(path)}: {_describe(code)}")

    def save(self, path):
        """Writes the access page's frame to a file of the kit: an 8-bit BMP when ``path`` ends in
        ``.bmp`` (the library's ``csavedibm``), else the raw frame image (``grabstore``), as the
        ``grabstore`` program does.

        Example::

            board.save("frame.bmp")
            board.save("frame.raw")
        """
        if _is_bmp(path):
            self._file(_library.lib.csavedibm, path, 0, 0, WIDTH, LINES)
        else:
            self._file(_library.lib.grabstore, path)

    def load(self, path):
        """Reads a file of the kit into the access page: BMP when ``path`` ends in ``.bmp``
        (``cloaddibm``), else a raw frame image (``grabrestore``), as the ``grabrestore`` program
        does.

        Example::

            board.load("frame.raw")
        """
        if _is_bmp(path):
            self._file(_library.lib.cloaddibm, path, 0, 0, WIDTH, LINES)
        else:
            self._file(_library.lib.grabrestore, path)
