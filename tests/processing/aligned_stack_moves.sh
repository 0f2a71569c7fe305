#!/bin/sh
# Fails on aligned 32- and 64-byte vector moves to or from the stack in
# Windows objects. Win64 aligns the stack to 16 bytes only and GCC does not
# realign it for spills of ymm and zmm registers, so such a move (vmovaps,
# vmovapd, vmovdqa, vmovdqa32, vmovdqa64 on ymm or zmm, rsp- or
# rbp-relative) faults on real Windows. The objects must hold vector code:
# a file without ymm and zmm instructions would pass for nothing.
#
#   tests/processing/aligned_stack_moves.sh OBJDUMP [--expect N] FILE...
#
# With --expect N (for a fixture) it succeeds when exactly N such moves
# are found, and needs no other vector code.
set -eu
objdump=$1
shift
expected=0
if [ "${1:-}" = --expect ]; then
  expected=$2
  shift 2
fi
code=$("$objdump" -d --no-show-raw-insn "$@")
aligned_move='[[:space:]]vmov(aps|apd|dqa|dqa32|dqa64)[[:space:]]'
stack='\(%r[sb]p[,)]'
moves=$(echo "$code" | grep -E "$aligned_move" | grep -E '%[yz]mm' | grep -E "$stack" || true)
found=$(printf '%s' "$moves" | grep -c . || true)
if [ "$found" -ne "$expected" ]; then
  echo "$found aligned 32/64-byte moves to or from the stack, $expected expected:" >&2
  echo "$moves" >&2
  exit 1
fi
if [ "$expected" -eq 0 ]; then
  for register in ymm zmm; do
    echo "$code" | grep -q "%$register" || { echo "no $register code in $*" >&2; exit 1; }
  done
fi
echo "$found aligned 32/64-byte moves to or from the stack"
