#!/usr/bin/env bash
# One task of the job array that zirpax-slurm submits: plays shard I of K of the
# experiment, I and K taken from the array, into part-I.csv.gz in the job's folder,
# and its summary into summary-I.csv: with --every or --final the table keeps only
# some steps, and merge takes the runs' outcomes from the summaries.
# The arguments are the experiment's options, the same for every task.
#SBATCH --job-name=zirpax-shard
#SBATCH --ntasks=1
set -euo pipefail

batch=${ZIRPAX_BATCH:-zirpax-batch}
options=("$@")
# With --cpus-per-task the tool gets exactly the CPUs it was given; without it, it
# takes every core of the node, as it does outside Slurm. zirpax-slurm refuses
# --threads among the options.
if [ -n "${SLURM_CPUS_PER_TASK:-}" ]; then
  options+=(--threads "$SLURM_CPUS_PER_TASK")
fi
exec "$batch" "${options[@]}" \
  --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" \
  --csv "part-$SLURM_ARRAY_TASK_ID.csv.gz" --summary "summary-$SLURM_ARRAY_TASK_ID.csv"
