# The golden vectors' folder and the programs of the build, as ctest passes
# them.
import os

import pytest


@pytest.fixture(scope="session")
def golden():
    return os.environ.get("TARVOLA_GOLDEN_DIR", os.path.join(os.path.dirname(__file__), "..", "golden"))


@pytest.fixture(scope="session")
def convert_program():
    return os.environ["TARVOLA_CONVERT"]
