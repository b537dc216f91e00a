# Runs one workload of the side-by-side bench and prints one machine-readable line:
#   PEER <workload> <n> <value>
# Units: ns per object-step (counting, moving), ns per ray (rays, field_rays), microseconds per frame
# (vehicles), microseconds per physics step (static), milliseconds per load (load). Each workload
# is timed inside the process, over --frames frames after --warmup frames, so the process start and
# the first frames' allocations stay out of it. Run at 50 frames and 50 physics steps a second, one
# step of 0.02 s per frame, as Motor Pool steps. The geometry matches bench/bench_peer.cpp (and the
# static field bench/bench_physics.cpp); change them together.
extends Node

var workload = "empty"
var n = 1000
var frames = 300
var warmup = 60

var frame = 0
var t0 = 0
var accumulated = 0
var space_state = null
var loaded = null
var scene_path = "user://big_scene.tscn"
var ray_from = []
var field_half = Vector2()
var phase = 0
var baseline = 0.0

func _ready():
	for arg in OS.get_cmdline_args():
		var kv = arg.split("=")
		if kv.size() != 2:
			continue
		match kv[0]:
			"--workload": workload = kv[1]
			"--n": n = int(kv[1])
			"--frames": frames = int(kv[1])
			"--warmup": warmup = int(kv[1])
	match workload:
		"info":
			print("PEER_BUILD godot %s debug_build=%s physics=%s" % [Engine.get_version_info().string, str(OS.is_debug_build()), PhysicsServer.get_class()])
			get_tree().quit()
		"counting": _add_scripted(preload("res://counter.gd"))
		"moving": _add_scripted(preload("res://mover.gd"))
		"rays": _build_ray_field()
		"field_rays":
			_static_field_ground()
			_static_field_crates()
			_field_ray_origins()
		"static": _static_field_ground()
		"vehicles": _build_vehicles()
		"load": _write_big_scene()
		"empty": pass

func _add_scripted(script):
	for i in range(n):
		var s = Spatial.new()
		s.set_script(script)
		add_child(s)

func _static_box(half, position):
	var body = StaticBody.new()
	var shape = CollisionShape.new()
	var box = BoxShape.new()
	box.extents = half
	shape.shape = box
	body.add_child(shape)
	body.translation = position
	add_child(body)

# 200 static boxes on a 20 x 10 grid and a ground slab under them.
func _build_ray_field():
	_static_box(Vector3(500, 0.5, 500), Vector3(0, -0.5, 0))
	for i in range(200):
		_static_box(Vector3(1, 1, 1), Vector3((i % 20) * 5 - 47.5, 1, (i / 20) * 5 - 22.5))
	for j in range(1000):
		ray_from.append(Vector3((j % 40) * 2.5 - 48.75, 20, (j / 40) * 2.0 - 24.5))

# The static field: n boxes of 2 x 2 x 2 on a grid of 5 m, twice as long as wide, over a ground slab.
func _static_field_cols():
	return max(1, int(round(sqrt(2.0 * n))))

func _static_field_ground():
	var cols = _static_field_cols()
	var rows = (n + cols - 1) / cols
	field_half = Vector2(cols * 2.5, rows * 2.5)
	_static_box(Vector3(field_half.x + 10, 0.5, field_half.y + 10), Vector3(0, -0.5, 0))

func _static_field_crates():
	var cols = _static_field_cols()
	for i in range(n):
		_static_box(Vector3(1, 1, 1), Vector3((i % cols) * 5 - field_half.x + 2.5, 1, (i / cols) * 5 - field_half.y + 2.5))

# A 40 x 25 grid of rays over the whole field, straight down from 20 m.
func _field_ray_origins():
	for j in range(1000):
		ray_from.append(Vector3(((j % 40) + 0.5) / 40.0 * 2 * field_half.x - field_half.x, 20,
			((j / 40) + 0.5) / 25.0 * 2 * field_half.y - field_half.y))

# 100 four-wheeled raycast vehicles on a 10 x 10 grid, rolling forward at 8 m/s with nobody at the
# wheel (Motor Pool hands the controls to one player car only), kept awake as Motor Pool keeps its
# vehicles awake.
func _build_vehicles():
	_static_box(Vector3(1000, 0.5, 1000), Vector3(0, -0.5, 0))
	for k in range(100):
		var car = VehicleBody.new()
		car.mass = 1200
		car.can_sleep = false
		var shape = CollisionShape.new()
		var box = BoxShape.new()
		box.extents = Vector3(1, 0.4, 2)
		shape.shape = box
		car.add_child(shape)
		var wheel_at = [Vector3(-0.8, -0.2, 1.3), Vector3(0.8, -0.2, 1.3), Vector3(-0.8, -0.2, -1.3), Vector3(0.8, -0.2, -1.3)]
		for w in range(4):
			var wheel = VehicleWheel.new()
			wheel.translation = wheel_at[w]
			wheel.wheel_radius = 0.4
			wheel.wheel_rest_length = 0.35
			wheel.suspension_travel = 0.35
			wheel.suspension_stiffness = 30
			wheel.damping_relaxation = 4.5
			wheel.damping_compression = 3.5
			wheel.wheel_friction_slip = 2.2
			wheel.wheel_roll_influence = 0.1
			wheel.suspension_max_force = 1e7
			wheel.use_as_steering = w < 2
			wheel.use_as_traction = true
			car.add_child(wheel)
		car.translation = Vector3((k % 10) * 6 - 27, 1, (k / 10) * 10 - 45)
		add_child(car)
		car.linear_velocity = Vector3(0, 0, 8)

# The 2,000-object scene, written before timing starts: the same positions, turns and field values
# as the content scene on Motor Pool's side.
func _write_big_scene():
	var f = File.new()
	f.open(scene_path, File.WRITE)
	f.store_line("[gd_scene load_steps=2 format=2]\n")
	f.store_line("[ext_resource path=\"res://placed.gd\" type=\"Script\" id=1]\n")
	f.store_line("[node name=\"Big\" type=\"Spatial\"]\n")
	for i in range(n):
		var b = Basis(Vector3.UP, deg2rad(i % 360))
		var t = Transform(b, Vector3(i % 50, 0, i / 50))
		f.store_line("[node name=\"o%d\" type=\"Spatial\" parent=\".\"]" % i)
		f.store_line("transform = Transform( %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s )" % [
			t.basis.x.x, t.basis.y.x, t.basis.z.x, t.basis.x.y, t.basis.y.y, t.basis.z.y,
			t.basis.x.z, t.basis.y.z, t.basis.z.z, t.origin.x, t.origin.y, t.origin.z])
		f.store_line("script = ExtResource( 1 )")
		f.store_line("n = %d\n" % i)
	f.close()

# Loads and places the scene afresh (no resource cache), dropping the previous copy first, as a
# scene load on Motor Pool's side drops the old scene.
func _load_once():
	if loaded != null:
		loaded.free()
	var packed = ResourceLoader.load(scene_path, "", true)
	loaded = packed.instance()
	add_child(loaded)

var hits = 0

# The origins are worked out beforehand, so that only the rays are timed, not the script's sums.
func _cast_rays():
	hits = 0
	for from in ray_from:
		if not space_state.intersect_ray(from, from - Vector3(0, 30, 0)).empty():
			hits += 1

# A line the driver does not time, to show that both engines did the same work.
func _sanity():
	match workload:
		"rays", "field_rays": return "hits per frame %d" % hits
		"vehicles":
			var speed = 0.0
			var wheels = 0
			for c in get_children():
				if c is VehicleBody:
					speed += c.linear_velocity.z / 100.0
					for w in c.get_children():
						if w is VehicleWheel and w.is_in_contact():
							wheels += 1
			return "mean forward speed %.2f m/s, wheels on ground %d" % [speed, wheels]
	return ""

func _physics_process(_delta):
	if workload == "rays" or workload == "field_rays":
		if space_state == null:
			space_state = get_viewport().world.direct_space_state
		var t = OS.get_ticks_usec()
		_cast_rays()
		if frame >= warmup:
			accumulated += OS.get_ticks_usec() - t

func _process(_delta):
	if workload == "empty":
		get_tree().quit()
		return
	if workload == "static":
		_static_frames()
		return
	if workload == "load":
		var t = OS.get_ticks_usec()
		_load_once()
		if frame >= warmup:
			accumulated += OS.get_ticks_usec() - t
	if frame == warmup:
		t0 = OS.get_ticks_usec()
	elif frame == warmup + frames:
		var whole = OS.get_ticks_usec() - t0
		var value = 0.0
		match workload:
			"counting", "moving": value = whole * 1000.0 / (frames * n)
			"rays", "field_rays": value = accumulated * 1000.0 / (frames * 1000.0)
			"vehicles": value = whole / float(frames)
			"load": value = accumulated / 1000.0 / (frames + 1)
		print("PEER %s %d %f" % [workload, n, value])
		print("PEER_CHECK %s %s" % [workload, _sanity()])
		get_tree().quit()
	frame += 1

# A physics step over the static field, which a frame cannot time alone: the frames of the ground
# alone are timed first, then the crates are added and the same frames timed again; the figure is
# what the crates add to a frame of one step, so the frame's own cost stays out of it. Each phase
# takes the median frame, as one slow frame on a shared machine would swamp a mean of a few
# microseconds.
var frame_times = []
var last_tick = 0

func _median(values):
	values.sort()
	return values[values.size() / 2]

func _static_frames():
	var now = OS.get_ticks_usec()
	if frame > warmup:
		frame_times.append(now - last_tick)
	last_tick = now
	if frame == warmup + frames:
		if phase == 0:
			baseline = _median(frame_times)
			frame_times = []
			_static_field_crates()
			phase = 1
			frame = -1
		else:
			print("PEER %s %d %f" % [workload, n, _median(frame_times) - baseline])
			print("PEER_CHECK %s ground alone %.1f us a frame" % [workload, baseline])
			get_tree().quit()
	frame += 1
