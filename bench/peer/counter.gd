# Workload 1, counting: the lightest per-frame step a script can have.
extends Spatial

var n = 0

func _process(_delta):
	n += 1
