// The browser's Recast/Detour: the npm module @recast-navigation/wasm (pinned in package-lock.json),
// loaded before main runs and driven by WebNavigationSurface through the functions below. The steps
// and their settings mirror RecastNavigationSurface, so both give the same surfaces and paths.
// Module.cellkeepRecastUrl overrides where the module's recast-navigation.wasm.js lies (default: beside
// the page); under node (the path comparison program) it lies beside this program's .js file, or in
// $CELLKEEP_RECAST_DIR.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  addRunDependency('cellkeep-recast');
  var load;
  if (typeof process === 'object' && typeof require === 'function') {
    var path = require('path');
    var dir = Module['cellkeepRecastDir'] || process.env.CELLKEEP_RECAST_DIR || __dirname;
    var url = require('url').pathToFileURL(path.join(dir, 'recast-navigation.wasm.js')).href;
    var binary = require('fs').readFileSync(path.join(dir, 'recast-navigation.wasm.wasm'));
    load = import(url).then(function (m) { return m.default({ wasmBinary: binary }); });
  } else {
    var href = Module['cellkeepRecastUrl'] || new URL('recast-navigation.wasm.js', document.baseURI).href;
    load = import(href).then(function (m) { return m.default(); });
  }
  load.then(function (recast) {
    Module['cellkeepNav'] = { R: recast, rc: new recast.Recast(), meshes: {}, next: 1 };
    removeRunDependency('cellkeep-recast');
  }, function (error) {
    var message = 'cannot load the navigation module: ' + error;
    if (Module['setStatus']) Module['setStatus'](message);
    abort(message);
  });
});

// Builds a surface from a NavBuildPlan laid out by WebNavigationSurface: vertices (float x, y, z),
// triangles (int), config (float, see CONFIG_* there). Returns a handle > 0, or 0 with the failed step's
// name written to the error buffer. out receives bounds min (3), bounds max (3) and the polygon count.
Module['cellkeepNavBuild'] = function (verts, vertCount, tris, triCount, config, out, error, errorSize) {
  var nav = Module['cellkeepNav'];
  var R = nav.R, rc = nav.rc;
  var c = HEAPF32.subarray(config >> 2, (config >> 2) + 24);
  var cs = c[0], ch = c[1], slope = c[2], walkableHeight = c[3] | 0, walkableClimb = c[4] | 0;
  var walkableRadius = c[5] | 0, maxEdgeLen = c[6] | 0, maxError = c[7], minRegion = c[8] | 0;
  var mergeRegion = c[9] | 0, sampleDist = c[10], sampleError = c[11];
  var bmin = [c[12], c[13], c[14]], bmax = [c[15], c[16], c[17]], width = c[18] | 0, height = c[19] | 0;
  var agentHeight = c[20], agentRadius = c[21], agentClimb = c[22], queryNodes = c[23] | 0;
  var owned = [];
  function keep(object) { owned.push(object); return object; }
  function fail(step) {
    stringToUTF8(step + ' failed', error, errorSize);
    owned.forEach(function (object) { R.destroy(object); });
    return 0;
  }
  var ctx = keep(new R.rcContext());
  var v = keep(new R.FloatArray());
  v.copy(Array.from(HEAPF32.subarray(verts >> 2, (verts >> 2) + 3 * vertCount)), 3 * vertCount);
  var t = keep(new R.IntArray());
  t.copy(Array.from(HEAP32.subarray(tris >> 2, (tris >> 2) + 3 * triCount)), 3 * triCount);
  var areas = keep(new R.UnsignedCharArray());
  areas.resize(triCount);
  for (var i = 0; i < triCount; ++i) areas.set(i, 0);

  var solid = rc.allocHeightfield();
  if (!rc.createHeightfield(ctx, solid, width, height, bmin, bmax, cs, ch)) return fail('creating the heightfield');
  rc.markWalkableTriangles(ctx, slope, v, vertCount, t, triCount, areas);
  if (!rc.rasterizeTriangles(ctx, v, vertCount, t, areas, triCount, solid, walkableClimb)) {
    rc.freeHeightfield(solid);
    return fail('rasterising the geometry');
  }
  rc.filterLowHangingWalkableObstacles(ctx, walkableClimb, solid);
  rc.filterLedgeSpans(ctx, walkableHeight, walkableClimb, solid);
  rc.filterWalkableLowHeightSpans(ctx, walkableHeight, solid);
  var compact = rc.allocCompactHeightfield();
  var compacted = rc.buildCompactHeightfield(ctx, walkableHeight, walkableClimb, solid, compact);
  rc.freeHeightfield(solid);
  function freeCompact() { rc.freeCompactHeightfield(compact); }
  if (!compacted) { freeCompact(); return fail('compacting the heightfield'); }
  if (!rc.erodeWalkableArea(ctx, walkableRadius, compact)) { freeCompact(); return fail('eroding by the agent radius'); }
  if (!rc.buildRegionsMonotone(ctx, compact, 0, minRegion, mergeRegion)) { freeCompact(); return fail('building regions'); }
  var contours = rc.allocContourSet();
  var RC_CONTOUR_TESS_WALL_EDGES = 1;
  if (!rc.buildContours(ctx, compact, maxError, maxEdgeLen, contours, RC_CONTOUR_TESS_WALL_EDGES)) {
    rc.freeContourSet(contours); freeCompact(); return fail('tracing contours');
  }
  var polyMesh = rc.allocPolyMesh();
  var DT_VERTS_PER_POLYGON = 6;
  var polysBuilt = rc.buildPolyMesh(ctx, contours, DT_VERTS_PER_POLYGON, polyMesh);
  rc.freeContourSet(contours);
  if (!polysBuilt) { rc.freePolyMesh(polyMesh); freeCompact(); return fail('building polygons'); }
  var polygonCount = polyMesh.get_npolys();
  if (polygonCount === 0) {
    rc.freePolyMesh(polyMesh); freeCompact();
    stringToUTF8('no walkable area', error, errorSize);
    owned.forEach(function (object) { R.destroy(object); });
    return -1;
  }
  var detail = rc.allocPolyMeshDetail();
  var detailBuilt = rc.buildPolyMeshDetail(ctx, polyMesh, compact, sampleDist, sampleError, detail);
  freeCompact();
  if (!detailBuilt) { rc.freePolyMeshDetail(detail); rc.freePolyMesh(polyMesh); return fail('building the height detail'); }
  var WALKABLE_FLAG = 1;
  for (var p = 0; p < polygonCount; ++p) polyMesh.set_flags(p, WALKABLE_FLAG);

  var params = keep(new R.dtNavMeshCreateParams());
  var builder = keep(new R.DetourNavMeshBuilder());
  builder.setPolyMeshCreateParams(params, polyMesh);
  builder.setPolyMeshDetailCreateParams(params, detail);
  params.set_walkableHeight(agentHeight);
  params.set_walkableRadius(agentRadius);
  params.set_walkableClimb(agentClimb);
  params.set_cs(cs);
  params.set_ch(ch);
  params.set_buildBvTree(true);
  params.set_offMeshConCount(0);
  var meshMin = [polyMesh.get_bmin(0), polyMesh.get_bmin(1), polyMesh.get_bmin(2)];
  var meshMax = [polyMesh.get_bmax(0), polyMesh.get_bmax(1), polyMesh.get_bmax(2)];
  var created = builder.createNavMeshData(params);
  rc.freePolyMeshDetail(detail);
  rc.freePolyMesh(polyMesh);
  if (!created.success) return fail('packing the navigation data');
  var navMesh = new R.NavMesh();
  if (!navMesh.initSolo(created.navMeshData)) { R.destroy(navMesh); return fail('loading the navigation data'); }
  var query = new R.NavMeshQuery();
  if (query.init(navMesh, queryNodes) & 0x80000000) {
    R.destroy(query); navMesh.destroy(); return fail('creating the path query');
  }
  var filter = new R.dtQueryFilter();
  filter.setIncludeFlags(WALKABLE_FLAG);
  filter.setExcludeFlags(0);
  owned.forEach(function (object) { R.destroy(object); });
  var handle = nav.next++;
  nav.meshes[handle] = {
    navMesh: navMesh, query: query, filter: filter,
    polys: new R.UnsignedIntArray(), straight: new R.FloatArray(), flags: new R.UnsignedCharArray(),
    refs: new R.UnsignedIntArray(), count: new R.IntRef(), ref: new R.UnsignedIntRef(),
    point: new R.Vec3(), over: new R.BoolRef(),
  };
  var o = out >> 2;
  HEAPF32[o] = meshMin[0]; HEAPF32[o + 1] = meshMin[1]; HEAPF32[o + 2] = meshMin[2];
  HEAPF32[o + 3] = meshMax[0]; HEAPF32[o + 4] = meshMax[1]; HEAPF32[o + 5] = meshMax[2];
  HEAPF32[o + 6] = polygonCount;
  return handle;
};

Module['cellkeepNavFree'] = function (handle) {
  var nav = Module['cellkeepNav'];
  var mesh = nav && nav.meshes[handle];
  if (!mesh) return;
  ['query', 'filter', 'polys', 'straight', 'flags', 'refs', 'count', 'ref', 'point', 'over'].forEach(function (k) {
    nav.R.destroy(mesh[k]);
  });
  mesh.navMesh.destroy();
  delete nav.meshes[handle];
};

function cellkeepNavFailed(status) { return (status & 0x80000000) !== 0; }

// Nearest polygon to p (3 floats) within half extents e: [ref, x, y, z] or null.
function cellkeepNavNearestPoly(mesh, p, e) {
  if (cellkeepNavFailed(mesh.query.findNearestPoly(p, e, mesh.filter, mesh.ref, mesh.point, mesh.over))) return null;
  var ref = mesh.ref.value;
  return ref === 0 ? null : [ref, mesh.point.x, mesh.point.y, mesh.point.z];
}

// Straight path from start to end (3 floats each at the pointers), half extents at extents; corners go to
// out (3 floats each, at most maxCorners). Returns the corner count; status (int) gets 0 complete,
// 1 partial, 2 invalid.
Module['cellkeepNavFindPath'] = function (handle, start, end, extents, out, maxCorners, maxPolys, status) {
  var mesh = Module['cellkeepNav'].meshes[handle];
  HEAP32[status >> 2] = 2;
  if (!mesh) return 0;
  var f = function (ptr) { return Array.from(HEAPF32.subarray(ptr >> 2, (ptr >> 2) + 3)); };
  var e = f(extents);
  var s = cellkeepNavNearestPoly(mesh, f(start), e);
  if (!s) return 0;
  var t = cellkeepNavNearestPoly(mesh, f(end), e);
  if (!t) return 0;
  var startPoint = [s[1], s[2], s[3]], endPoint = [t[1], t[2], t[3]];
  mesh.polys.resize(maxPolys);
  if (cellkeepNavFailed(mesh.query.findPath(s[0], t[0], startPoint, endPoint, mesh.filter, mesh.polys, maxPolys))) return 0;
  var polyCount = mesh.polys.size;
  if (polyCount === 0) return 0;
  mesh.straight.resize(3 * maxCorners);
  mesh.flags.resize(maxCorners);
  mesh.refs.resize(maxCorners);
  var straightened = mesh.query.findStraightPath(startPoint, endPoint, mesh.polys, mesh.straight, mesh.flags,
                                                 mesh.refs, mesh.count, maxCorners, 0);
  var corners = mesh.count.value;
  if (cellkeepNavFailed(straightened) || corners === 0) return 0;
  var o = out >> 2;
  for (var i = 0; i < 3 * corners; ++i) HEAPF32[o + i] = mesh.straight.get(i);
  var DT_BUFFER_TOO_SMALL = 1 << 4;
  var reached = mesh.polys.get(polyCount - 1) === t[0] && (straightened & DT_BUFFER_TOO_SMALL) === 0;
  HEAP32[status >> 2] = reached ? 0 : 1;
  return corners;
};

// The point nearest to point among the polygons overlapping the box [lo, hi] (3 floats each), written to
// out; returns 1, or 0 when no polygon overlaps.
Module['cellkeepNavNearestPoint'] = function (handle, point, lo, hi, out) {
  var mesh = Module['cellkeepNav'].meshes[handle];
  if (!mesh) return 0;
  var f = function (ptr) { return Array.from(HEAPF32.subarray(ptr >> 2, (ptr >> 2) + 3)); };
  var p = f(point), a = f(lo), b = f(hi);
  var center = [0, 1, 2].map(function (k) { return (a[k] + b[k]) * 0.5; });
  var extents = [0, 1, 2].map(function (k) { return (b[k] - a[k]) * 0.5; });
  var MAX_POLYS = 256;
  mesh.refs.resize(MAX_POLYS);
  if (cellkeepNavFailed(mesh.query.queryPolygons(center, extents, mesh.filter, mesh.refs, mesh.count, MAX_POLYS))) return 0;
  var best = Infinity, found = null;
  for (var i = 0; i < mesh.count.value; ++i) {
    if (cellkeepNavFailed(mesh.query.closestPointOnPoly(mesh.refs.get(i), p, mesh.point, mesh.over))) continue;
    var dx = mesh.point.x - p[0], dy = mesh.point.y - p[1], dz = mesh.point.z - p[2];
    var d = dx * dx + dy * dy + dz * dz;
    if (d < best) { best = d; found = [mesh.point.x, mesh.point.y, mesh.point.z]; }
  }
  if (!found) return 0;
  HEAPF32[out >> 2] = found[0]; HEAPF32[(out >> 2) + 1] = found[1]; HEAPF32[(out >> 2) + 2] = found[2];
  return 1;
};
