
/* ---- Vorticity ---- */

/* Twice the central-difference vorticity. */
__kernel void zarnet_curl(__global float* curl_out, __global const float2* vel) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= N_GRID || y >= N_GRID) return;
    curl_out[IDX(x, y)] = (vel[IDX(x + 1, y)].y - vel[IDX(x - 1, y)].y) -
                           (vel[IDX(x, y + 1)].x - vel[IDX(x, y - 1)].x);
}

__kernel void zarnet_vorticity(__global float2* vel, __global const float* curl,
                               __global const float4* dye, float vort_strength, float dt) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= N_GRID || y >= N_GRID) return;
    int idx = IDX(x, y);

    float cL = fabs(curl[IDX(x - 1, y)]);
    float cR = fabs(curl[IDX(x + 1, y)]);
    float cD = fabs(curl[IDX(x, y - 1)]);
    float cU = fabs(curl[IDX(x, y + 1)]);
    float2 g = 0.5f * (float2)(cU - cD, cR - cL);
    g /= sqrt(g.x * g.x + g.y * g.y) + 0.0001f;
    float c = curl[idx];

    /* Linear up to 20, logarithmic above, so huge settings stay usable. */
    float vs = vort_strength;
    if (vs > 20.0f) vs = 20.0f + log(1.0f + (vs - 20.0f) * 0.1f) * 10.0f;
    /* No confinement in clear fluid: it shows no swirl, and there the force
       only feeds the grid-scale curl turbulence injects until the flow runs
       away. The same strength in faint and bright dye: a stronger push makes
       cell-scale velocity the projection cannot remove, and the dye tears
       open. */
    float4 d = dye[idx];
    if (d.x + d.y + d.z == 0.0f) vs = 0.0f;

    float2 f = g * vs * c * GRID_SCALE * PHYS_COMP * 4.0f;
    f.y = -f.y;
    vel[idx] = clamp(vel[idx] + f * dt, -5000.0f, 5000.0f);
}
