
    /* A source layer replaces source point 1 wherever it is in use. */
    if (hasEdgeMap) {
        float4 e = edgeMap[idx];
        if (e.x > 0.01f) {
            float es = e.x * intensity;
            float2 n = injectRotate((float2)(e.y, e.z), (rotationDeg - 90.0f) * INJECT_DEG_TO_RAD);
            if (spreadDeg > 0.01f) {
                float r = injectSpreadHash(fx, fy, time, 0.0f);
                n = injectRotate(n, (r - 0.5f) * spreadDeg * INJECT_DEG_TO_RAD);
            }
            float flicker = sin(time * 2.0f + fx * 0.03f + fy * 0.07f) * 0.5f + 0.5f;
            es = es * (0.3f + 0.7f * flicker);
            vel[idx] += n * force * es * forceScale * launchSpeed;

            InjectColourSet layerColours = colours1;
            layerColours.centre = (float2)(srcPx, srcPy);
            layerColours.original = colorMap[idx].xyz;
            float3 c = injectColour(fx, fy, time, gradientPeriod, layerColours) * es;
            DYE_ADD((float4)(c, es * 0.40f * sqrt(launchSpeed)));
        }
        return;
    }

    InjectPoint point1 = {srcX, srcY, forceDirX, forceDirY, rotationDeg, 0.0f};
    if (injectPointEmission(x, y, point1, colours1, common, &pointForce, &pointDeposit)) {
        vel[idx] += pointForce;
        DYE_ADD(pointDeposit);
    }
#undef DYE_ADD
}
