# Workload 4: the script each placed object of the big scene carries, with one stored field and no
# per-frame step (as the loaded component on Motor Pool's side).
extends Spatial

export var n = 0
