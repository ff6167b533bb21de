#!/usr/bin/env python3
"""Keeps the calculation document schema and the tool in agreement: every shipped document and
what `zentrel run --save` writes from it are valid, and a broken document is refused by both.

usage: check_documents.py SCHEMA TOOL EXAMPLES_DIR BROKEN_DOCUMENT
"""
import json
import pathlib
import subprocess
import sys
import tempfile

import jsonschema


def validator(schema_path):
    schema = json.loads(pathlib.Path(schema_path).read_text())
    jsonschema.Draft202012Validator.check_schema(schema)
    return jsonschema.Draft202012Validator(schema)


def problems(check, document):
    return [f"{'.'.join(map(str, e.absolute_path)) or 'document'}: {e.message}"
            for e in check.iter_errors(document)]


def check_shipped(check, tool, examples):
    failures = []
    documents = sorted(pathlib.Path(examples).glob("*.json"))
    if not documents:
        failures.append(f"no documents in {examples}")
    with tempfile.TemporaryDirectory() as scratch:
        for path in documents:
            failures += [f"{path}: {p}" for p in problems(check, json.loads(path.read_text()))]
            saved = pathlib.Path(scratch) / path.name
            run = subprocess.run([tool, "run", str(path), "--save", str(saved)],
                                 capture_output=True, text=True)
            if run.returncode != 0:
                failures.append(f"{path}: zentrel run exited {run.returncode}: {run.stderr}")
                continue
            failures += [f"{saved} (saved from {path}): {p}"
                         for p in problems(check, json.loads(saved.read_text()))]
    return failures


def check_broken(check, tool, broken):
    failures = []
    if not problems(check, json.loads(pathlib.Path(broken).read_text())):
        failures.append(f"{broken}: the schema accepts it")
    run = subprocess.run([tool, "run", broken], capture_output=True, text=True)
    expected = f"zentrel: {broken}: parameters.FLOW.status: expected an integer"
    if run.returncode != 2 or not run.stderr.startswith(expected) or run.stdout:
        failures.append(f"{broken}: the tool exited {run.returncode} with {run.stderr!r}")
    return failures


def main():
    schema, tool, examples, broken = sys.argv[1:5]
    check = validator(schema)
    failures = check_shipped(check, tool, examples) + check_broken(check, tool, broken)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
