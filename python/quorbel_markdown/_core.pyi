from typing import overload

__version__: str

@overload
def render(text: str) -> str: ...
@overload
def render(text: bytes) -> bytes: ...
