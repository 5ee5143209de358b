#!/usr/bin/python3
"""Another workstation in the middle of a change to a table file.

  table_writer.py FILE HOLD_MS STATEMENT...

Begins a transaction on FILE and runs the statements with a page cache so
small that their pages spill into the file (which takes the file's exclusive
lock), prints "HOLDING" once the file has grown by them, holds the
transaction HOLD_MS milliseconds, commits and prints "COMMITTED". Prints
"NO SPILL" and rolls back when the pages stayed in memory.
"""
import os
import sqlite3
import sys
import time

path, hold_ms, statements = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
con = sqlite3.connect(path, isolation_level=None, timeout=30)
con.execute("PRAGMA cache_size = 5")
before = os.path.getsize(path)
con.execute("BEGIN")
for statement in statements:
    con.execute(statement)
if os.path.getsize(path) <= before:
    print("NO SPILL", flush=True)
    con.execute("ROLLBACK")
    sys.exit(1)
print("HOLDING", flush=True)
time.sleep(hold_ms / 1000.0)
con.execute("COMMIT")
con.close()
print("COMMITTED", flush=True)
