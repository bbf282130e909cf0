
/* ---- Gradient subtraction ---- */

__kernel void zarnet_gradient_sub(__global float2* vel, __global const float* pres,
                                  __global const float* collider, int hasCollider) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= N_GRID || y >= N_GRID) return;
    int idx = IDX(x, y);

    float s = solidFraction(collider, hasCollider, idx);
    if (s > 0.95f) {
        vel[idx] = (float2)(0.0f);
        return;
    }
    float2 v = vel[idx];
    v.x -= 0.5f * (pres[IDX(x + 1, y)] - pres[IDX(x - 1, y)]);
    v.y -= 0.5f * (pres[IDX(x, y + 1)] - pres[IDX(x, y - 1)]);
    if (s > 0.01f) v *= 1.0f - s;
    vel[idx] = v;
}

/* ---- Curl-noise turbulence ---- */

float fv_hash(float2 p) {
    float h = p.x * 127.1f + p.y * 311.7f;
    return fractPart(sin(h) * 43758.5453123f);
}

float fv_smoothNoise(float2 p) {
    float2 pf = floor(p);
    float2 f = p - pf;
    f = f * f * (3.0f - 2.0f * f);
    float a = fv_hash(pf);
    float b = fv_hash(pf + (float2)(1.0f, 0.0f));
    float c = fv_hash(pf + (float2)(0.0f, 1.0f));
    float d = fv_hash(pf + (float2)(1.0f, 1.0f));
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}

float fv_fbm(float2 p) {
    return 0.5f * fv_smoothNoise(p) + 0.25f * fv_smoothNoise(2.0f * p) +
           0.125f * fv_smoothNoise(4.0f * p);
}

__kernel void zarnet_turbulence(__global float2* vel, float turb_strength, float turb_size,
                                float turb_speed, float time) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= N_GRID || y >= N_GRID) return;
    if (turb_strength < 0.001f) return;

    float ts = fmax(turb_size, 0.1f);
    float baseFreq = 0.2f / ts;
    float spd = 0.3f + turb_speed * turb_speed * 4.0f;
    float tt = fmod(time * spd, 1000.0f);
    float2 drift = (float2)(tt * 1.7f, tt * 1.3f);

    /* One grid cell is the difference step in noise space. */
    float fx = (float)x, fy = (float)y;
    float nR = fv_fbm((float2)(fx + 1.0f, fy) * baseFreq + drift);
    float nL = fv_fbm((float2)(fx - 1.0f, fy) * baseFreq + drift);
    float nU = fv_fbm((float2)(fx, fy - 1.0f) * baseFreq + drift);
    float nD = fv_fbm((float2)(fx, fy + 1.0f) * baseFreq + drift);

    /* The noise gradient turned a quarter: a divergence-free push. */
    float2 curlForce = (float2)((nD - nU) * 0.5f, -(nR - nL) * 0.5f);

    int idx = IDX(x, y);
    float2 v = vel[idx] + curlForce * (turb_strength * 25.0f * GRID_SCALE * PHYS_COMP);
    vel[idx] = clamp(v, -3000.0f, 3000.0f);
}
