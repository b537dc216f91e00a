# Workload 1, moving: a per-frame step that nudges its own transform.
extends Spatial

func _process(_delta):
	translation += Vector3(0.001, 0, 0)
