"""Builds the tarvola package's compiled module with the project's own CMake
build (the module target only: no window, tests or benchmarks), for the
Python that runs this, and puts it beside the package's Python files."""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def project_version():
    """The one version: CMake's project(... VERSION x.y.z)."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(Tarvola VERSION ([0-9.]+)", text).group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        target = Path(self.get_ext_fullpath(ext.name)).resolve()
        build = Path(self.build_temp).resolve() / "cmake"
        build.mkdir(parents=True, exist_ok=True)
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DTARVOLA_BUILD_UI=OFF", "-DTARVOLA_BUILD_TESTS=OFF", "-DTARVOLA_BUILD_BENCH=OFF",
                        "-DTARVOLA_BUILD_PYTHON=ON", f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "_tarvola", "-j", str(os.cpu_count() or 1)],
                       check=True)
        built = next((build / "python" / "tarvola").glob("_tarvola*.so"))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=project_version(),
    packages=["tarvola"],
    package_dir={"": "python"},
    package_data={"tarvola": ["py.typed", "*.pyi"]},
    ext_modules=[CMakeExtension("tarvola._tarvola")],
    cmdclass={"build_ext": CMakeBuild},
    # Beside the CMake build folder, not inside it.
    options={"build": {"build_base": "build-python"}, "egg_info": {"egg_base": "build-python"}},
    zip_safe=False,
)
