"""The exceptions of a failed run: one class every failure derives from, and
for a file that cannot be opened also the OSError a Python program expects
(FileNotFoundError, PermissionError, IsADirectoryError)."""

import errno as _errno
import os as _os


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

    def __str__(self):
        # The message as the run gives it, once (an OSError would put its
        # errno and strerror before it).
        return str(self.args[0]) if self.args else ""

    def __reduce__(self):
        # Pickled whole (as Dask brings a worker's error back): the class,
        # the message and every attribute, errno included.
        return (_rebuild, (type(self), self.args[0] if self.args else "", self.kind, self.path, self.line,
                           self.errno))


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


def _rebuild(cls, message, kind, path, line, errno):
    e = cls(message, kind, path, line, errno)
    if issubclass(cls, OSError):
        # The OSError side: errno, strerror and filename as open() gives them
        # (strerror the system's words; str(e) says the message once).
        e.errno = errno
        e.strerror = _os.strerror(errno) if errno else None
        e.filename = path
    return e


def failure(message, kind, path, line, errno):
    """The exception for a failed run (called by the compiled module)."""
    return _rebuild(_BY_ERRNO.get(errno, TarvolaError), message, kind, path or None, line or None, errno or None)
