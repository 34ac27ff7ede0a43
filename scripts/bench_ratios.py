"""Prints the ratios that the benchmark programs measured, from their JSON results: one line per
benchmark and counter ending in "_ratio" (a path's figure over libmodbus's in the same run)."""
import json
import sys


def main(paths):
    rows = []
    for path in paths:
        with open(path, encoding="utf-8") as results:
            for benchmark in json.load(results).get("benchmarks", []):
                for counter, value in benchmark.items():
                    if counter.endswith("_ratio") and isinstance(value, (int, float)):
                        rows.append((benchmark["name"], counter[: -len("_ratio")], value))
    print()
    print("Ratios against libmodbus (same run; below 1.0 is faster or cheaper)")
    if not rows:
        print("  none measured")
        return
    width = max(len(name) for name, _, _ in rows)
    print(f"  {'benchmark':<{width}}  {'figure':<20} ratio")
    for name, figure, value in rows:
        print(f"  {name:<{width}}  {figure:<20} {value:5.2f}")


if __name__ == "__main__":
    main(sys.argv[1:])
