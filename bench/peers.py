#!/usr/bin/python3
"""Other denoisers on the demo's exact noisy image, beside patchdenoise.

Usage: bench/peers.py DIR

DIR holds what demo/denoise.m writes with DEMO_EXPORT=DIR: noisy.f64 and
clean.f64 (column-major little-endian doubles, 0-255 scale) and ours.txt
(size, then "method PSNR seconds" for both of our methods). Each peer runs
on that noisy image, converted as it requires, over a sweep of its settings;
the best PSNR's settings are then timed three times (median). Every
denoiser runs on the cores this process may use: run it under the same
taskset as the demo.
"""
import os
import statistics
import sys
import time
import warnings

import numpy as np

SIGMA = 25.0


def read_doubles(path, shape):
    return np.fromfile(path, dtype="<f8").reshape(shape, order="F")


def psnr(x, clean, clip=True):
    """On 0-255, clipped as the demo clips its results."""
    x = np.asarray(x, dtype=np.float64)
    err = (np.clip(x, 0, 255) if clip else x) - clean
    return 10 * np.log10(255.0**2 / np.mean(err**2))


def median_time(run, repeats=3):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def best_of(name, runs, clean):
    """runs: (settings text, callable giving a 0-255 image). Sweeps them all,
    times the best three times."""
    scored = []
    for text, run in runs:
        scored.append((psnr(run(), clean), text, run))
    value, text, run = max(scored, key=lambda s: s[0])
    return name, text, value, median_time(run), len(scored)


def opencv_nlm(noisy, clean):
    import cv2

    # It takes 8-bit images only: rounded and clipped to 0-255.
    image = np.clip(np.rint(noisy), 0, 255).astype(np.uint8)
    runs = []
    for search in (21, 35):
        for h in range(10, 41):
            runs.append(
                (f"h {h}, template 7, search {search}",
                 lambda h=h, search=search: cv2.fastNlMeansDenoising(image, None, h, 7, search)))
    return best_of(f"OpenCV {cv2.__version__} fastNlMeansDenoising (uint8 input)", runs, clean)


def skimage_nlm(noisy, clean):
    import skimage
    from skimage.restoration import denoise_nl_means

    image = noisy / 255.0
    sigma = SIGMA / 255.0
    runs = []
    # fast_mode=False measured both slower and worse (27.8-28.9 dB).
    for patch, distance in ((5, 6), (5, 11), (5, 15), (7, 6), (7, 11), (7, 15)):
        for factor in (0.5, 0.6, 0.7, 0.8):
            runs.append(
                (f"patch {patch}, distance {distance}, h {factor:g} sigma, sigma given, fast",
                 lambda p=patch, d=distance, f=factor: 255 * denoise_nl_means(
                     image, patch_size=p, patch_distance=d, h=f * sigma, sigma=sigma, fast_mode=True)))
    return best_of(f"scikit-image {skimage.__version__} denoise_nl_means", runs, clean)


def skimage_tv(noisy, clean):
    import skimage
    from skimage.restoration import denoise_tv_chambolle

    image = noisy / 255.0
    runs = []
    for weight in np.round(np.geomspace(0.02, 0.3, 16), 4):
        runs.append((f"weight {weight:g}",
                     lambda w=weight: 255 * denoise_tv_chambolle(image, weight=w)))
    return best_of(f"scikit-image {skimage.__version__} denoise_tv_chambolle", runs, clean)


def skimage_wavelet(noisy, clean):
    import skimage
    from skimage.restoration import denoise_wavelet

    image = noisy / 255.0
    sigma = SIGMA / 255.0
    runs = []
    # Orthogonal wavelets only: scikit-image warns that its thresholds are
    # meant for them. PyWavelets warns where the levels reach the borders;
    # those settings are measured as they are.
    warnings.filterwarnings("ignore", message="Level value of", category=UserWarning)
    for wavelet in ("db1", "db2", "db4", "db8", "sym4", "sym8", "coif1", "coif3"):
        for method in ("BayesShrink", "VisuShrink"):
            for mode in ("soft", "hard"):
                for levels in (None, 3, 4, 5):
                    runs.append(
                        (f"{wavelet}, {method}, {mode}, {levels or 'default'} levels, sigma given",
                         lambda w=wavelet, m=method, mode=mode, n=levels: 255 * denoise_wavelet(
                             image, sigma=sigma, wavelet=w, method=m, mode=mode, wavelet_levels=n,
                             rescale_sigma=True)))
    return best_of(f"scikit-image {skimage.__version__} denoise_wavelet", runs, clean)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    ours = {}
    with open(os.path.join(folder, "ours.txt")) as f:
        for line in f:
            words = line.split()
            if words[0] == "size":
                shape = (int(words[1]), int(words[2]))
            else:
                ours[words[0]] = (float(words[1]), float(words[2]))
    noisy = read_doubles(os.path.join(folder, "noisy.f64"), shape)
    clean = read_doubles(os.path.join(folder, "clean.f64"), shape)
    cores = sorted(os.sched_getaffinity(0))
    print(f"denoisers on the demo's noisy image ({shape[0]} x {shape[1]}, sigma {SIGMA:g}, "
          f"PSNR {psnr(noisy, clean, clip=False):.2f} dB), on {len(cores)} cores ({cores[0]}-{cores[-1]}); "
          "each peer's best settings of a sweep, times the median of 3 runs")
    rows = [("patchdenoise, method 'transform' (ours)", "defaults", *ours["transform"], 1),
            ("patchdenoise, method 'bayes' (ours)", "defaults", *ours["bayes"], 1)]
    for peer in (opencv_nlm, skimage_nlm, skimage_tv, skimage_wavelet):
        name, text, value, seconds, tried = peer(noisy, clean)
        rows.append((name, f"{text} (best of {tried})", value, seconds, tried))
    fast = ours["transform"][1]
    print()
    print("| denoiser | settings | PSNR | time | time, × transform's |")
    print("|---|---|---:|---:|---:|")
    for name, text, value, seconds, _ in rows:
        print(f"| {name} | {text} | {value:.2f} dB | {seconds:.2f} s | {seconds / fast:.2f} |")


if __name__ == "__main__":
    main()
