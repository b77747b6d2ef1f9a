"""The varnexa package: the engine built by CMake from the repository around this folder.

Install with Debian's python3 and its packages only (no download):
    /usr/bin/python3 -m venv --system-site-packages .venv && .venv/bin/pip install --no-build-isolation ./python
The module and the workbook reader it runs are built in python/build/cmake (VARNEXA_CMAKE_BUILD_DIR
to build elsewhere; VARNEXA_CMAKE_ARGS adds options such as -DVARNEXA_WERROR=ON) and copied into
the package. With another Python, install setuptools, wheel, pybind11, numpy and pandas into it first.
An sdist (python3 -m build --sdist python) carries a copy of the engine's sources in engine/.
"""

import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.sdist import sdist

HERE = os.path.dirname(os.path.abspath(__file__))
# In the repository the engine is the folder around this one; an sdist carries a copy in engine/,
# so that it builds wherever it is unpacked.
ROOT = os.path.join(HERE, "engine") if os.path.isdir(os.path.join(HERE, "engine")) else os.path.dirname(HERE)
# What the engine's CMake configuration reads, without the tests, the desktop program and the fuzzers;
# scripts/r-check.sh copies the same for the R package.
ENGINE = ["CMakeLists.txt", "LICENSE", "CHANGELOG.md", "cmake", "core", "workbook", "analyzer", "run", "recover",
          "randomstats", "power", "cli", "bench", "res", "python/CMakeLists.txt", "python/VarnexaModule.cpp",
          "python/UtilityBindings.cpp"]


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build_dir = os.environ.get("VARNEXA_CMAKE_BUILD_DIR", os.path.join(HERE, "build", "cmake"))
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(min(os.cpu_count() or 1, 8)))
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        subprocess.check_call(["cmake", "-S", ROOT, "-B", build_dir, *generator, "-DCMAKE_BUILD_TYPE=Release",
                               "-DVARNEXA_PYTHON=ON", "-DVARNEXA_GUI=OFF", "-DVARNEXA_TESTS=OFF",
                               "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON",
                               f"-DPython3_EXECUTABLE={sys.executable}",
                               *os.environ.get("VARNEXA_CMAKE_ARGS", "").split()])
        subprocess.check_call(["cmake", "--build", build_dir, "-j", jobs, "--target", "_varnexa",
                               "varnexa-workbook-reader"])
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        built = os.path.join(build_dir, "python")
        module = next(f for f in os.listdir(built) if f.startswith("_varnexa") and f.endswith(".so"))
        shutil.copy2(os.path.join(built, module), target)
        # The reader process that reads workbooks, found beside the module.
        shutil.copy2(os.path.join(build_dir, "workbook", "varnexa-workbook-reader"),
                     os.path.join(os.path.dirname(target), "varnexa-workbook-reader"))


class EngineSdist(sdist):
    """An sdist with the engine's sources in engine/, as git keeps them."""

    def make_release_tree(self, base_dir, files):
        super().make_release_tree(base_dir, files)
        listed = subprocess.run(["git", "-C", ROOT, "ls-files", "-z", "--", *ENGINE], check=True,
                                capture_output=True).stdout.decode().split("\0")
        for name in filter(None, listed):
            target = os.path.join(base_dir, "engine", name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy2(os.path.join(ROOT, name), target)


def readme():
    with open(os.path.join(HERE, "README.md"), encoding="utf-8") as f:
        return f.read()


def version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("project(Varnexa VERSION"):
                return line.split()[2]
    return "0"


setup(
    name="varnexa",
    version=version(),
    description="Revealed-preference analysis of budget-experiment choices (WARP, SARP, GARP)",
    long_description=readme(),
    long_description_content_type="text/markdown",
    author="The Varnexa developers",
    license="MIT",
    license_files=["LICENSE"],
    classifiers=[
        "License :: OSI Approved :: MIT License",
        "Programming Language :: Python :: 3",
        "Programming Language :: C++",
        "Topic :: Scientific/Engineering",
        "Intended Audience :: Science/Research",
    ],
    packages=["varnexa"],
    package_data={"varnexa": ["py.typed", "*.pyi"]},
    ext_modules=[CMakeExtension("varnexa._varnexa")],
    cmdclass={"build_ext": CMakeBuild, "sdist": EngineSdist},
    python_requires=">=3.9",
    zip_safe=False,
)
