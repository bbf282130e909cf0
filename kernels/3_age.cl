
/* ---- Age ---- */

__kernel void zarnet_advect_age(__global float* age_out, __global const float* age_in,
                                __global const float2* vel_in, float simDt, float wallDt) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= N_GRID || y >= N_GRID) return;
    int idx = y * N_GRID + x;

    float px = x - simDt * vel_in[idx].x;
    float py = y - simDt * vel_in[idx].y;
    BilinearTaps taps = baseClampedTaps(px, py, N_GRID);
    age_out[idx] = BILERP(age_in, taps) + wallDt;
}

__kernel void zarnet_blur_age(__global float* age_out, __global const float* age_in) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= N_GRID || y >= N_GRID) return;

    int lx = max(x - 1, 0), rx = min(x + 1, N_GRID - 1);
    int uy = max(y - 1, 0), dy = min(y + 1, N_GRID - 1);
    float c = age_in[uy * N_GRID + lx] + age_in[uy * N_GRID + rx] +
              age_in[dy * N_GRID + lx] + age_in[dy * N_GRID + rx];
    float e = age_in[uy * N_GRID + x] + age_in[dy * N_GRID + x] +
              age_in[y * N_GRID + lx] + age_in[y * N_GRID + rx];
    float m = age_in[y * N_GRID + x];
    age_out[y * N_GRID + x] = (c + 2.0f * e + 4.0f * m) * (1.0f / 16.0f);
}

/* True when cell (x, y) lies strictly inside the disc of radius² r2 around a
   grid-normalised centre. */
bool insideSourceDisc(int x, int y, float srcX, float srcY, float r2) {
    float dx = x - srcX * N_GRID;
    float dy = y - srcY * N_GRID;
    return dx * dx + dy * dy < r2;
}

__kernel void zarnet_reset_age_at_source(__global float* age, float srcX, float srcY,
                                         float emitRadius, int enablePoint2,
                                         float srcX2, float srcY2,
                                         __global const float4* edgeMap, int hasEdgeMap) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= N_GRID || y >= N_GRID) return;
    int idx = y * N_GRID + x;

    float r = emitDiscRadius(emitRadius);
    float r2 = r * r;
    if (insideSourceDisc(x, y, srcX, srcY, r2) ||
        (enablePoint2 && insideSourceDisc(x, y, srcX2, srcY2, r2)) ||
        (hasEdgeMap && edgeMap[idx].x > 0.01f)) {
        age[idx] = 0.0f;
    }
}
