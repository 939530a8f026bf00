#!/usr/bin/env bash
# The job that zirpax-slurm runs after every task of the array has succeeded: merges
# the shards' tables and summaries in the job's folder into the outputs given as
# arguments, the experiment's table, summary and, where it can have one, plot; for a
# Sobol design also the sensitivity indices and their picture.
#SBATCH --job-name=zirpax-merge
#SBATCH --ntasks=1
set -euo pipefail

batch=${ZIRPAX_BATCH:-zirpax-batch}
exec "$batch" merge "$@" part-*.csv.gz summary-*.csv
