"""Reads a layered document with psd-tools, an independent reader, and prints
its facts as JSON: size, depth, channel count, layer names, and every layer's
pixels as 8-bit R, G, B, A rows (rounded from the reader's 0..1 values)."""
import json
import sys

import numpy
from psd_tools import PSDImage

psd = PSDImage.open(sys.argv[1])
layers = []
for layer in psd:
    values = layer.numpy()  # height x width x 4, 0..1
    layers.append(numpy.rint(numpy.clip(values, 0.0, 1.0) * 255.0).astype(int).flatten().tolist())
print(json.dumps({"width": psd.width, "height": psd.height, "depth": psd.depth, "channels": psd.channels,
                  "names": [layer.name for layer in psd], "layers": layers}))
