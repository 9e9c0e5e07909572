"""The exceptions of a failed run: one class every failure derives from, and
for a file that cannot be opened also the OSError a Python program expects
(FileNotFoundError, PermissionError, IsADirectoryError)."""

import errno as _errno


class TarvolaError(RuntimeError):
    """A conversion that failed. kind names what failed ("input-unreadable",
    "line-too-long", "unreadable-record", ...), path the file concerned
    (None when there is none), line the input line (None when the failure
    is not about a line), errno the system's error number (None when the
    system did not refuse)."""

    def __init__(self, message, kind=None, path=None, line=None, errno=None):
        RuntimeError.__init__(self, message)
        self.kind = kind
        self.path = path
        self.line = line
        self.errno = errno


class TarvolaFileNotFoundError(TarvolaError, FileNotFoundError):
    """The input file does not exist."""


class TarvolaPermissionError(TarvolaError, PermissionError):
    """A file the run needs cannot be opened for want of permission."""


class TarvolaIsADirectoryError(TarvolaError, IsADirectoryError):
    """A folder where the run needs a file."""


_BY_ERRNO = {
    _errno.ENOENT: TarvolaFileNotFoundError,
    _errno.EACCES: TarvolaPermissionError,
    _errno.EPERM: TarvolaPermissionError,
    _errno.EISDIR: TarvolaIsADirectoryError,
}


def failure(message, kind, path, line, errno):
    """The exception for a failed run (called by the compiled module)."""
    cls = _BY_ERRNO.get(errno, TarvolaError)
    e = cls(message, kind, path or None, line or None, errno or None)
    if cls is not TarvolaError:
        # The OSError side: errno, strerror and filename as open() gives them.
        e.errno = errno
        e.strerror = message
        e.filename = path or None
    return e
