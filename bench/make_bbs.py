#!/usr/bin/env python3
"""Generates a large BBS tree for the benchmarks.

    bench/make_bbs.py OUTDIR [--areas N] [--entries N] [--log-lines N] [--transfers N]

OUTDIR receives:
  tly.cfg            configuration (log, snapshot, templates, drive C: = OUTDIR)
  AREA.DAT           2.xx area file, one record per area
  files/aNNN/files.bbs   catalogues (lower-case names on disk: the DOS paths in
                     AREA.DAT and the log are upper case, so every access goes
                     through the case-insensitive mapping)
  logs/bink.log      a mailer/BBS log mixing transfers and other lines
  env.sh             `export TLY_DRIVE_C=OUTDIR`
Runs of tly need the environment of env.sh and OUTDIR as working directory.
"""
import argparse
import os
import random

RECORD = 1120


def area_record(name, path, filesbbs=""):
    rec = bytearray(RECORD)
    for offset, text in ((8, name), (398, path), (638, filesbbs)):
        data = text.encode("latin-1")
        rec[offset:offset + len(data)] = data
    return bytes(rec)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir")
    ap.add_argument("--areas", type=int, default=500)
    ap.add_argument("--entries", type=int, default=2000)
    ap.add_argument("--log-lines", type=int, default=200000)
    ap.add_argument("--transfers", type=int, default=50000)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    rnd = random.Random(a.seed)
    out = os.path.abspath(a.outdir)
    os.makedirs(os.path.join(out, "logs"), exist_ok=True)

    words = ("tool archive utility game text docs source update patch nodelist "
             "viewer editor demo music picture driver").split()

    with open(os.path.join(out, "AREA.DAT"), "wb") as dat:
        for n in range(1, a.areas + 1):
            dat.write(area_record("Area %03d" % n, "C:\\FILES\\A%03d\\" % n))
            folder = os.path.join(out, "files", "a%03d" % n)
            os.makedirs(folder, exist_ok=True)
            lines = ["-" * 60, " Area %03d" % n, "-" * 60]
            for e in range(1, a.entries + 1):
                desc = " ".join(rnd.choice(words) for _ in range(rnd.randint(2, 9)))
                kind = e % 10
                if kind == 0:
                    lines.append("FILE%04d.ZIP %s" % (e, desc))  # no counter yet
                elif kind == 1:
                    lines.append("FILE%04d.ZIP /b [%d] %s" % (e, rnd.randint(0, 99), desc))
                else:
                    lines.append("FILE%04d.ZIP [%02d] %s" % (e, rnd.randint(0, 99), desc))
                if e % 50 == 0:
                    lines.append("                          continued: " + desc)
            with open(os.path.join(folder, "files.bbs"), "wb") as f:
                f.write(("\r\n".join(lines) + "\r\n").encode("latin-1"))

    months = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
    transfer_every = max(1, a.log_lines // max(1, a.transfers))
    with open(os.path.join(out, "logs", "bink.log"), "wb") as log:
        sent = 0
        for i in range(a.log_lines):
            t = i * 7
            stamp = "%02d %s %02d:%02d:%02d" % (1 + (i // 5000) % 28, months[(i // 140000) % 12],
                                                (t // 3600) % 24, (t // 60) % 60, t % 60)
            if i % transfer_every == 0 and sent < a.transfers:
                sent += 1
                path = "C:\\FILES\\A%03d\\FILE%04d.ZIP" % (rnd.randint(1, a.areas),
                                                         rnd.randint(1, a.entries))
                kind = sent % 4
                if kind == 0:
                    line = "+ %s MAX  DL-Z: %s" % (stamp, path)
                elif kind == 1:
                    line = "+ %s BINK Sent-Z: %s" % (stamp, path.lower())
                elif kind == 2:
                    line = "+ %s.%02d BINK Hydra: Sent %s (1234b)" % (stamp, i % 100, path)
                else:
                    line = "+ %s BINK Janus: Sent %s" % (stamp, path)
            else:
                line = "  %s BINK Session with 2:240/%d, %d bytes" % (stamp, i % 999, i * 13)
            log.write((line + "\r\n").encode("latin-1"))

    with open(os.path.join(out, "tly.cfg"), "w", newline="\r\n") as cfg:
        cfg.write("AREA_DAT .\\AREA.DAT\n"
                  "TLY_LOGFILE .\\TLY.LOG\n"
                  "LOGFILE .\\LOGS\\BINK.LOG\n"
                  "SNAPSHOT .\\LOGS\\BINK.SNP\n"
                  "TIMESTAMP .\\LASTRUN.DAT\n"
                  "BESTDL_FILE .\\BESTDL.MEC\n"
                  "FULL_BESTDL .\\BESTFULL.MEC\n"
                  "TOP_TEN 50\n"
                  "FIRST_LIST_HEAD Top downloads of $NUMAREAS$ areas, $NUMFILES$ files\n"
                  "LIST_HEAD Page $PAGENUM$ of $ANZPAGE$\n"
                  "LIST_BODY $2TOPNUM$. $-12TOPNAME$ $4TOPTLY$ $TOPDESC$\n"
                  "LIST_FOOTER -- more --\n"
                  "LAST_LIST_FOOTER -- end --\n")
    with open(os.path.join(out, "env.sh"), "w") as env:
        env.write("export TLY_DRIVE_C=%s\n" % out)


if __name__ == "__main__":
    main()
